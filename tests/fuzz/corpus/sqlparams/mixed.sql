select :a, ':b', `:c`, "x:y" -- :d
/* :e */ @x:=1, :f_1 FROM t WHERE z=:a