-- Members for the sign-in tests and the demo: one of each role, a member kept with a plain
-- password (an older database), an unknown role, two members with the same credentials, two
-- members sharing a user name, and members who may not sign in. Loaded after the schema.
-- Passwords: <username>-pass unless noted.

DELETE FROM log_chk;
INSERT INTO log_chk (type) VALUES
  ('admin'),('admin'),('admin'),('admin'),('admin'),('admin'),('admin'),('admin'),('admin'),
  ('staff'),('staff'),('staff'),('staff'),('staff'),
  ('user'),('user'),('user');

DELETE FROM user_regist;
INSERT INTO user_regist (user_cid, user_fullname, username, password, user_chk, user_status, mm_id, m_id, org_id, org_sub_id) VALUES
 ('1100000000011', 'สมชาย ใจดี', 'admin',
  '$argon2id$v=19$m=65536,t=2,p=1$3sKJ7ZtjpqKaDdKs0ZUryA$s0jnAH2c9iNHrdhZSmCcqRy47Xfmv9AlDc6rIchfxVg', 'admin', 'Y', 1, 1, 1, 11),
 ('1100000000022', 'สุดา รักงาน', 'staff',
  '$argon2id$v=19$m=65536,t=2,p=1$INdDK82bxh21dYmbh8JKMQ$RgOrJtfvuPC/nKYWycWkzeu+uGpmOekFlZCji2WLZok', 'staff', 'Y', 3, 2, 1, 12),
 ('1100000000033', 'วิชัย ตามเรื่อง', 'user',
  '$argon2id$v=19$m=65536,t=2,p=1$iGqikV0J1mHHaaJoUILcXw$nJgSzyoxLwcyPI5GygPajGRX/uaIhSSFSDEFQWWKhVA', 'user', 'Y', NULL, NULL, NULL, NULL),
 -- password kept as plain text: "legacy-1234"
 ('1100000000044', 'มานี เก่าก่อน', 'legacy', 'legacy-1234', 'staff', 'Y', 2, 4, 1, 13),
 ('1100000000055', 'ผู้มาเยือน', 'guest',
  '$argon2id$v=19$m=65536,t=2,p=1$et03ox77wFjB6/3+0IIPFw$VzhRqGXZLEE01nX+3VPJoe7w5iL8IsB0Pti/eOCVdGw', 'guest', 'Y', NULL, 5, 1, 11),
 ('1100000000066', 'แฝด หนึ่ง', 'twin',
  '$argon2id$v=19$m=65536,t=2,p=1$g+rIg8Q6gPTs286BRD8NYQ$CrmdQ7td4ZURlSToX+4oC56lvxfFsmuImFN9+moWCJA', 'admin', 'Y', 1, 6, 1, 11),
 ('1100000000067', 'แฝด สอง', 'twin',
  '$argon2id$v=19$m=65536,t=2,p=1$g3PQ4Oj21LS+u3aq84s3qA$UNOaQHBA/6sqlsZwn8XPP4kWMLwuAOvDi0jihR+WMkM', 'admin', 'Y', 1, 7, 1, 11),
 -- two members named "shared": "shared-admin" is the admin's password, "shared-user" the user's
 ('1100000000077', 'ชื่อซ้ำ ผู้ดูแล', 'shared',
  '$argon2id$v=19$m=65536,t=2,p=1$UkDm7dcyShD1BUg2SidqkA$0ddcsQnXebzvukh89ClmQv86ZysZwUjLfNNxJ8ZGqKY', 'admin', 'Y', 1, 8, 1, 11),
 ('1100000000078', 'ชื่อซ้ำ ผู้ใช้', 'shared',
  '$argon2id$v=19$m=65536,t=2,p=1$4BBrE7VIZfsXGtyRUMa99g$tRC9weEKiRgPvswD9Szy4vBH6kDOfb3IQms7r+EYHaM', 'user', 'Y', NULL, 9, 1, 12),
 ('1100000000088', 'พักงาน', 'off',
  '$argon2id$v=19$m=65536,t=2,p=1$MHzYHDA8NqQZ96iTEsSaww$/l8Q8FHuHFKNA+qWHVQaPVRtwm53QEjpmj/VZKWzcn0', 'staff', 'N', 3, 10, 1, 12),
 ('1100000000099', 'ไม่ระบุสถานะ', 'ns',
  '$argon2id$v=19$m=65536,t=2,p=1$Pn19PNcM7l78qpNn6TtlkA$vQY7f7riZ6+hjERwP+fwO086wn9K2jchkds55Rmw8SU', 'staff', NULL, 3, 11, 1, 12),
 ('1100000000100', 'ไม่มีบทบาท', 'nr',
  '$argon2id$v=19$m=65536,t=2,p=1$qm50XMzHWyxtPvkM7geJKQ$Y4BF5v7JXBCh9eqsVlQeemBM0SSXgC/Qrx1xmlev4GQ', NULL, 'Y', 3, 12, 1, 12);
