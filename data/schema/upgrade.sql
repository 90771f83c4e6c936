-- VelmoraApp: turns a centre's existing database (the tables and views the program we replace
-- used) into the one VelmoraApp needs, in place, while desks keep working on it.
--
--   scripts/db upgrade DIR|--server FILE DATABASE     (takes care of the backup check)
--   mariadb -u root -p velmora_db < data/schema/upgrade.sql
--
-- It only adds: columns (the intake flag, the filing date, a member key), triggers, tables,
-- functions, indexes, a column default; it widens the password column so a hash fits; it
-- replaces the four views with ours, keeping the old definitions in schema_upgrade_view. It never
-- drops, renames or rewrites a stored value. It first checks the database and changes nothing
-- when it finds a table or column it does not know; running it again changes nothing.
-- Every ALTER names LOCK=NONE where MariaDB can keep reads and writes going (the server refuses
-- rather than locks); only the member table's new key takes a short shared lock.

SET NAMES utf8mb4;
SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION';
-- The intake flag is filled in batches, each committed at once: no long row locks on data_inc.
SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED;
-- Each step first waits for the statements already running on its table, and statements that
-- come meanwhile wait behind it. scripts/db upgrade sets @upgrade_lock_wait short (a step that
-- cannot start soon gives way and the whole script is run again, which carries on where it
-- stopped); run by hand, a step waits up to ten minutes.
SET SESSION lock_wait_timeout = IFNULL(@upgrade_lock_wait, 600);

DELIMITER ;;

-- 1. The check: every table and column the program reads, of a kind it can read. All findings
--    are collected and reported together; nothing has been changed yet.
BEGIN NOT ATOMIC
  DECLARE problems TEXT DEFAULT '';
  DECLARE kind TEXT;
  DECLARE ttype TEXT;
  DECLARE engine_name TEXT;

  IF DATABASE() IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'upgrade.sql: run it in the centre''s database (mariadb ... velmora_db)';
  END IF;

  FOR t IN (SELECT DISTINCT tbl FROM JSON_TABLE('["type_org","call_status","in_action","complaint_status",
      "end_status","position_list","mn_items","sex_list","occupation_list","log_chk","thaiaddress","organize_list",
      "organize_sub_list","user_regist","data_inc","data_level_detail"]', '$[*]' COLUMNS (tbl VARCHAR(64) PATH '$')) j) DO
    SET ttype = NULL, engine_name = NULL;
    SELECT TABLE_TYPE, ENGINE INTO ttype, engine_name FROM information_schema.TABLES
     WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = t.tbl;
    IF ttype IS NULL THEN
      SET problems = CONCAT(problems, '; missing table ', t.tbl);
    ELSEIF ttype <> 'BASE TABLE' THEN
      SET problems = CONCAT(problems, '; ', t.tbl, ' is a ', LOWER(ttype), ', not a table');
    ELSEIF engine_name <> 'InnoDB' THEN
      SET problems = CONCAT(problems, '; ', t.tbl, ' uses ', engine_name,
                            ' (convert it to InnoDB first: ALTER TABLE ', t.tbl, ' ENGINE=InnoDB)');
    END IF;
  END FOR;

  -- kind: i integer, s text, d date, t time, w date-time, b binary; tables found missing above
  -- are not reported again column by column.
  FOR c IN (SELECT j.tbl, j.col, j.kind, k.DATA_TYPE AS have
              FROM JSON_TABLE('[
                ["type_org","type_org_id","i"],["type_org","type_org_name","s"],
                ["call_status","call_status_id","i"],["call_status","call_status_name","s"],
                ["in_action","in_action_id","i"],["in_action","in_action_name","s"],
                ["complaint_status","complaint_status_id","i"],["complaint_status","complaint_status_name","s"],
                ["end_status","end_status_id","i"],["end_status","end_status_name","s"],
                ["position_list","position_id","i"],["position_list","position_name","s"],
                ["mn_items","mm_id","i"],["mn_items","m_fullname","s"],["mn_items","m_status","s"],
                ["sex_list","sex_id","i"],["sex_list","sex_name","s"],
                ["occupation_list","occupation_id","s"],["occupation_list","occupation_name","s"],
                ["log_chk","type","s"],
                ["thaiaddress","chwpart","s"],["thaiaddress","amppart","s"],["thaiaddress","tmbpart","s"],
                ["thaiaddress","name","s"],
                ["organize_list","org_id","i"],["organize_list","org_full_name","s"],["organize_list","org_sort_name","s"],
                ["organize_sub_list","org_sub_id","i"],["organize_sub_list","org_id","i"],
                ["organize_sub_list","org_sub_full_name","s"],["organize_sub_list","org_sub_sort_name","s"],
                ["user_regist","user_cid","s"],["user_regist","user_fullname","s"],["user_regist","username","s"],
                ["user_regist","password","s"],["user_regist","user_chk","s"],["user_regist","user_status","s"],
                ["user_regist","mm_id","i"],["user_regist","m_id","i"],["user_regist","org_id","i"],
                ["user_regist","org_sub_id","i"],["user_regist","position_name","s"],["user_regist","position_type","i"],
                ["user_regist","email","s"],["user_regist","telephone","s"],["user_regist","user_img","b"],
                ["data_inc","id","i"],["data_inc","full_name","s"],["data_inc","cid","s"],["data_inc","age","i"],
                ["data_inc","sex","i"],["data_inc","occupation","s"],["data_inc","numb","s"],["data_inc","street","s"],
                ["data_inc","moo","s"],["data_inc","home_name","s"],["data_inc","tmb","s"],["data_inc","amp","s"],
                ["data_inc","chw","s"],["data_inc","telephone","s"],["data_inc","memo_name","s"],
                ["data_inc","memo_list_user","s"],["data_inc","email","s"],["data_inc","call_status_id","i"],
                ["data_inc","type_org_id","i"],["data_inc","ACTIVE","s"],["data_inc","DATE_TIME_UPPART","w"],
                ["data_inc","m_file1","s"],["data_inc","m_file2","s"],["data_inc","a_year","s"],["data_inc","a_numb_id","s"],
                ["data_level_detail","id","i"],["data_level_detail","chkdate","d"],["data_level_detail","chktime","t"],
                ["data_level_detail","chk_admin","s"],["data_level_detail","type_org_id","i"],
                ["data_level_detail","call_status_id","i"],["data_level_detail","chw_code","s"],
                ["data_level_detail","amp_code","s"],["data_level_detail","tmb_code","s"],
                ["data_level_detail","in_action_id","i"],["data_level_detail","complaint_status_id","i"],
                ["data_level_detail","a_user","s"],["data_level_detail","a_date","d"],["data_level_detail","a_memo","s"],
                ["data_level_detail","b_date","d"],["data_level_detail","b_memo","s"],["data_level_detail","c_date","d"],
                ["data_level_detail","c_memo","s"],["data_level_detail","d_date","d"],["data_level_detail","d_memo","s"],
                ["data_level_detail","end_status","i"]
              ]', '$[*]' COLUMNS (tbl VARCHAR(64) PATH '$[0]', col VARCHAR(64) PATH '$[1]', kind CHAR(1) PATH '$[2]')) j
              JOIN information_schema.TABLES tb ON tb.TABLE_SCHEMA = DATABASE() AND tb.TABLE_NAME = j.tbl
              LEFT JOIN information_schema.COLUMNS k
                ON k.TABLE_SCHEMA = DATABASE() AND k.TABLE_NAME = j.tbl AND k.COLUMN_NAME = j.col) DO
    SET kind = CASE c.kind WHEN 'i' THEN 'tinyint smallint mediumint int bigint'
                           WHEN 's' THEN 'char varchar tinytext text mediumtext longtext'
                           WHEN 'd' THEN 'date' WHEN 't' THEN 'time' WHEN 'w' THEN 'datetime timestamp'
                           ELSE 'tinyblob blob mediumblob longblob' END;
    IF c.have IS NULL THEN
      SET problems = CONCAT(problems, '; missing column ', c.tbl, '.', c.col);
    ELSEIF FIND_IN_SET(c.have, REPLACE(kind, ' ', ',')) = 0 THEN
      SET problems = CONCAT(problems, '; ', c.tbl, '.', c.col, ' is ', c.have, ', expected one of: ', kind);
    END IF;
  END FOR;

  -- What an earlier run of this script added must be what it adds.
  FOR c IN (SELECT j.tbl, j.col, j.want, k.COLUMN_TYPE AS have, k.IS_GENERATED AS generated
              FROM JSON_TABLE('[["data_inc","a_status","bigint(20)"],["data_inc","date_key","varchar(10)"],
                                ["thaiaddress","amp_key","varchar(4)"],["user_regist","user_id","int(11)"]]',
                              '$[*]' COLUMNS (tbl VARCHAR(64) PATH '$[0]', col VARCHAR(64) PATH '$[1]',
                                              want VARCHAR(64) PATH '$[2]')) j
              JOIN information_schema.COLUMNS k
                ON k.TABLE_SCHEMA = DATABASE() AND k.TABLE_NAME = j.tbl AND k.COLUMN_NAME = j.col) DO
    IF c.have <> c.want OR (c.col IN ('date_key', 'amp_key')) <> (c.generated = 'ALWAYS') THEN
      SET problems = CONCAT(problems, '; ', c.tbl, '.', c.col, ' exists as ', c.have,
                            IF(c.generated = 'ALWAYS', ' (generated)', ''), ', not as the column this script adds');
    END IF;
  END FOR;

  -- At most one handling record per complaint: the key that says so is added below when missing.
  IF NOT EXISTS (SELECT 1 FROM information_schema.STATISTICS s
                  WHERE s.TABLE_SCHEMA = DATABASE() AND s.TABLE_NAME = 'data_level_detail' AND s.NON_UNIQUE = 0
                  GROUP BY s.INDEX_NAME HAVING COUNT(*) = 1 AND MAX(s.COLUMN_NAME) = 'id')
     AND EXISTS (SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()
                  AND TABLE_NAME = 'data_level_detail' AND COLUMN_NAME = 'id') THEN
    IF EXISTS (SELECT 1 FROM data_level_detail WHERE id IS NULL) THEN
      SET problems = CONCAT(problems, '; data_level_detail has handling records without a complaint number');
    END IF;
    IF EXISTS (SELECT 1 FROM data_level_detail GROUP BY id HAVING COUNT(*) > 1) THEN
      SET problems = CONCAT(problems, '; complaints with more than one handling record (',
        (SELECT GROUP_CONCAT(id ORDER BY id SEPARATOR ', ') FROM
           (SELECT id FROM data_level_detail GROUP BY id HAVING COUNT(*) > 1 ORDER BY id LIMIT 10) x),
        '): keep one record of each, then run this again');
    END IF;
  END IF;

  IF problems <> '' THEN
    SET problems = CONCAT('upgrade.sql: this is not a database it knows, nothing was changed: ', SUBSTRING(problems, 3));
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = problems;
  END IF;
END;;

DELIMITER ;

-- 2. Tables of our own; nothing else reads or writes them.

-- The views as they were before the first upgrade.
CREATE TABLE IF NOT EXISTS schema_upgrade_view (
  view_name  VARCHAR(64) NOT NULL PRIMARY KEY,
  definition LONGTEXT NOT NULL,
  saved_at   DATETIME NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Complaint history (as in schema.sql).
CREATE TABLE IF NOT EXISTS complaint_history (
  history_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  id         INT NOT NULL,
  changed_at DATETIME NOT NULL,
  member_cid VARCHAR(13) NULL,
  action     VARCHAR(20) NULL,
  operation  CHAR(1) NOT NULL,
  KEY complaint_history_complaint (id, history_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE IF NOT EXISTS complaint_history_field (
  history_id BIGINT NOT NULL,
  field      VARCHAR(32) NOT NULL,
  old_value  VARCHAR(500) NULL,
  new_value  VARCHAR(500) NULL,
  PRIMARY KEY (history_id, field)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- 3. Columns. Each is metadata only (no copy of the table); the generated ones are virtual, so
--    no stored row is rewritten to hold them.
ALTER TABLE data_inc ADD COLUMN IF NOT EXISTS
  a_status BIGINT NOT NULL DEFAULT 0, ALGORITHM=NOCOPY, LOCK=NONE;
ALTER TABLE data_inc ADD COLUMN IF NOT EXISTS
  date_key VARCHAR(10) AS (LEFT(CAST(DATE_TIME_UPPART AS CHAR), 10)) VIRTUAL, ALGORITHM=NOCOPY, LOCK=NONE;
ALTER TABLE thaiaddress ADD COLUMN IF NOT EXISTS
  amp_key VARCHAR(4) AS (CONCAT(chwpart, amppart)) VIRTUAL, ALGORITHM=NOCOPY, LOCK=NONE;
-- A new record reads end status 1 (in hand).
ALTER TABLE data_level_detail ALTER COLUMN end_status SET DEFAULT 1, ALGORITHM=NOCOPY, LOCK=NONE;

DELIMITER ;;

BEGIN NOT ATOMIC
  DECLARE c_type, c_null, c_default, c_charset, c_collation TEXT;
  DECLARE c_len BIGINT;

  -- A key for member updates (the registry saves a member by it); last, so that "select *" keeps
  -- the old columns where they were.
  IF NOT EXISTS (SELECT 1 FROM information_schema.COLUMNS
                  WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'user_regist' AND COLUMN_NAME = 'user_id') THEN
    IF EXISTS (SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()
                AND TABLE_NAME = 'user_regist' AND INDEX_NAME = 'PRIMARY') THEN
      ALTER TABLE user_regist ADD COLUMN user_id INT NOT NULL AUTO_INCREMENT, ADD UNIQUE KEY user_regist_id (user_id);
    ELSE
      ALTER TABLE user_regist ADD COLUMN user_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY;
    END IF;
  END IF;

  -- The password column must hold an Argon2id hash (about 100 characters). Widened in place; its
  -- values, its NULL and its default stay.
  SELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, COLUMN_DEFAULT, CHARACTER_SET_NAME, COLLATION_NAME
    INTO c_type, c_len, c_null, c_default, c_charset, c_collation
    FROM information_schema.COLUMNS
   WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'user_regist' AND COLUMN_NAME = 'password';
  IF c_type IN ('char', 'varchar') AND c_len < 255 THEN
    EXECUTE IMMEDIATE CONCAT('ALTER TABLE user_regist MODIFY password VARCHAR(255) CHARACTER SET ', c_charset,
                             ' COLLATE ', c_collation,
                             IF(c_null = 'NO', ' NOT NULL', ' NULL'),
                             IF(c_default IS NULL, '', CONCAT(' DEFAULT ', c_default)));
  END IF;

  -- One handling record per complaint (the check above found no duplicates).
  IF NOT EXISTS (SELECT 1 FROM information_schema.STATISTICS s
                  WHERE s.TABLE_SCHEMA = DATABASE() AND s.TABLE_NAME = 'data_level_detail' AND s.NON_UNIQUE = 0
                  GROUP BY s.INDEX_NAME HAVING COUNT(*) = 1 AND MAX(s.COLUMN_NAME) = 'id') THEN
    IF EXISTS (SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()
                AND TABLE_NAME = 'data_level_detail' AND INDEX_NAME = 'PRIMARY') THEN
      ALTER TABLE data_level_detail ADD UNIQUE KEY data_level_detail_id (id), ALGORITHM=INPLACE, LOCK=NONE;
    ELSE
      ALTER TABLE data_level_detail ADD PRIMARY KEY (id), ALGORITHM=INPLACE, LOCK=NONE;
    END IF;
  END IF;
END;;

-- 4. Functions and triggers (as in schema.sql). The intake flag's triggers come before it is
--    filled, so a complaint received meanwhile is counted either way.

CREATE FUNCTION IF NOT EXISTS complaint_history_value(v TEXT CHARSET tis620) RETURNS VARCHAR(500) CHARSET tis620
  DETERMINISTIC NO SQL
BEGIN
  DECLARE n INT DEFAULT 494;
  IF v IS NULL OR CHAR_LENGTH(v) <= 500 THEN
    RETURN v;
  END IF;
  WHILE n > 0 AND (ORD(SUBSTRING(v, n + 1, 1)) IN (209, 211)
                   OR ORD(SUBSTRING(v, n + 1, 1)) BETWEEN 212 AND 218
                   OR ORD(SUBSTRING(v, n + 1, 1)) BETWEEN 231 AND 238) DO
    SET n = n - 1;
  END WHILE;
  RETURN CONCAT(LEFT(v, n), ' [...]');
END;;

CREATE PROCEDURE IF NOT EXISTS complaint_history_field_add(hid BIGINT, name VARCHAR(32), old_v TEXT CHARSET tis620,
                                                           new_v TEXT CHARSET tis620)
  MODIFIES SQL DATA
BEGIN
  IF NOT (old_v <=> new_v) THEN
    INSERT INTO complaint_history_field (history_id, field, old_value, new_value)
      VALUES (hid, name, complaint_history_value(old_v), complaint_history_value(new_v));
  END IF;
END;;

DELIMITER ;

CREATE TRIGGER IF NOT EXISTS data_inc_filed BEFORE INSERT ON data_inc FOR EACH ROW
  SET NEW.a_status = EXISTS (SELECT 1 FROM data_level_detail d WHERE d.id = NEW.id);
CREATE TRIGGER IF NOT EXISTS data_inc_changed BEFORE UPDATE ON data_inc FOR EACH ROW
  SET NEW.a_status = EXISTS (SELECT 1 FROM data_level_detail d WHERE d.id = NEW.id);
CREATE TRIGGER IF NOT EXISTS data_level_detail_added AFTER INSERT ON data_level_detail FOR EACH ROW
  UPDATE data_inc SET a_status = 1 WHERE id = NEW.id;
CREATE TRIGGER IF NOT EXISTS data_level_detail_moved AFTER UPDATE ON data_level_detail FOR EACH ROW
  UPDATE data_inc SET a_status = (id = NEW.id) WHERE OLD.id <> NEW.id AND id IN (OLD.id, NEW.id);
CREATE TRIGGER IF NOT EXISTS data_level_detail_removed AFTER DELETE ON data_level_detail FOR EACH ROW
  UPDATE data_inc SET a_status = 0 WHERE id = OLD.id;

DELIMITER ;;

CREATE TRIGGER IF NOT EXISTS data_level_detail_history_added AFTER INSERT ON data_level_detail FOR EACH ROW
history: BEGIN
  DECLARE hid BIGINT;
  IF @velmora_bulk_load IS NOT NULL THEN
    LEAVE history;
  END IF;
  INSERT INTO complaint_history (id, changed_at, member_cid, action, operation)
    VALUES (NEW.id, NOW(), @velmora_member, @velmora_action, 'I');
  SET hid = LAST_INSERT_ID();
  CALL complaint_history_field_add(hid, 'chkdate', NULL, NEW.chkdate);
  CALL complaint_history_field_add(hid, 'chktime', NULL, NEW.chktime);
  CALL complaint_history_field_add(hid, 'chk_admin', NULL, NEW.chk_admin);
  CALL complaint_history_field_add(hid, 'type_org_id', NULL, NEW.type_org_id);
  CALL complaint_history_field_add(hid, 'call_status_id', NULL, NEW.call_status_id);
  CALL complaint_history_field_add(hid, 'chw_code', NULL, NEW.chw_code);
  CALL complaint_history_field_add(hid, 'amp_code', NULL, NEW.amp_code);
  CALL complaint_history_field_add(hid, 'tmb_code', NULL, NEW.tmb_code);
  CALL complaint_history_field_add(hid, 'in_action_id', NULL, NEW.in_action_id);
  CALL complaint_history_field_add(hid, 'complaint_status_id', NULL, NEW.complaint_status_id);
  CALL complaint_history_field_add(hid, 'a_user', NULL, NEW.a_user);
  CALL complaint_history_field_add(hid, 'a_date', NULL, NEW.a_date);
  CALL complaint_history_field_add(hid, 'a_memo', NULL, NEW.a_memo);
  CALL complaint_history_field_add(hid, 'b_date', NULL, NEW.b_date);
  CALL complaint_history_field_add(hid, 'b_memo', NULL, NEW.b_memo);
  CALL complaint_history_field_add(hid, 'c_date', NULL, NEW.c_date);
  CALL complaint_history_field_add(hid, 'c_memo', NULL, NEW.c_memo);
  CALL complaint_history_field_add(hid, 'd_date', NULL, NEW.d_date);
  CALL complaint_history_field_add(hid, 'd_memo', NULL, NEW.d_memo);
  CALL complaint_history_field_add(hid, 'end_status', NULL, NEW.end_status);
END;;

CREATE TRIGGER IF NOT EXISTS data_level_detail_history_changed AFTER UPDATE ON data_level_detail FOR EACH ROW
history: BEGIN
  DECLARE hid BIGINT;
  IF @velmora_bulk_load IS NOT NULL THEN
    LEAVE history;
  END IF;
  IF NOT (OLD.id <=> NEW.id AND OLD.chkdate <=> NEW.chkdate AND OLD.chktime <=> NEW.chktime
          AND OLD.chk_admin <=> NEW.chk_admin AND OLD.type_org_id <=> NEW.type_org_id
          AND OLD.call_status_id <=> NEW.call_status_id AND OLD.chw_code <=> NEW.chw_code
          AND OLD.amp_code <=> NEW.amp_code AND OLD.tmb_code <=> NEW.tmb_code
          AND OLD.in_action_id <=> NEW.in_action_id AND OLD.complaint_status_id <=> NEW.complaint_status_id
          AND OLD.a_user <=> NEW.a_user AND OLD.a_date <=> NEW.a_date AND OLD.a_memo <=> NEW.a_memo
          AND OLD.b_date <=> NEW.b_date AND OLD.b_memo <=> NEW.b_memo AND OLD.c_date <=> NEW.c_date
          AND OLD.c_memo <=> NEW.c_memo AND OLD.d_date <=> NEW.d_date AND OLD.d_memo <=> NEW.d_memo
          AND OLD.end_status <=> NEW.end_status) THEN
    INSERT INTO complaint_history (id, changed_at, member_cid, action, operation)
      VALUES (NEW.id, NOW(), @velmora_member, @velmora_action, 'U');
    SET hid = LAST_INSERT_ID();
    CALL complaint_history_field_add(hid, 'id', OLD.id, NEW.id);
    CALL complaint_history_field_add(hid, 'chkdate', OLD.chkdate, NEW.chkdate);
    CALL complaint_history_field_add(hid, 'chktime', OLD.chktime, NEW.chktime);
    CALL complaint_history_field_add(hid, 'chk_admin', OLD.chk_admin, NEW.chk_admin);
    CALL complaint_history_field_add(hid, 'type_org_id', OLD.type_org_id, NEW.type_org_id);
    CALL complaint_history_field_add(hid, 'call_status_id', OLD.call_status_id, NEW.call_status_id);
    CALL complaint_history_field_add(hid, 'chw_code', OLD.chw_code, NEW.chw_code);
    CALL complaint_history_field_add(hid, 'amp_code', OLD.amp_code, NEW.amp_code);
    CALL complaint_history_field_add(hid, 'tmb_code', OLD.tmb_code, NEW.tmb_code);
    CALL complaint_history_field_add(hid, 'in_action_id', OLD.in_action_id, NEW.in_action_id);
    CALL complaint_history_field_add(hid, 'complaint_status_id', OLD.complaint_status_id, NEW.complaint_status_id);
    CALL complaint_history_field_add(hid, 'a_user', OLD.a_user, NEW.a_user);
    CALL complaint_history_field_add(hid, 'a_date', OLD.a_date, NEW.a_date);
    CALL complaint_history_field_add(hid, 'a_memo', OLD.a_memo, NEW.a_memo);
    CALL complaint_history_field_add(hid, 'b_date', OLD.b_date, NEW.b_date);
    CALL complaint_history_field_add(hid, 'b_memo', OLD.b_memo, NEW.b_memo);
    CALL complaint_history_field_add(hid, 'c_date', OLD.c_date, NEW.c_date);
    CALL complaint_history_field_add(hid, 'c_memo', OLD.c_memo, NEW.c_memo);
    CALL complaint_history_field_add(hid, 'd_date', OLD.d_date, NEW.d_date);
    CALL complaint_history_field_add(hid, 'd_memo', OLD.d_memo, NEW.d_memo);
    CALL complaint_history_field_add(hid, 'end_status', OLD.end_status, NEW.end_status);
  END IF;
END;;

-- 5. The intake flag from the stored handling records, ten thousand complaints at a time, each
--    batch its own short transaction (the triggers above keep new receipts right meanwhile).
BEGIN NOT ATOMIC
  DECLARE lo, top INT;
  SELECT MIN(id), MAX(id) INTO lo, top FROM data_inc;
  WHILE lo <= top DO
    UPDATE data_inc i JOIN data_level_detail d ON d.id = i.id
       SET i.a_status = 1
     WHERE i.id BETWEEN lo AND lo + 9999 AND d.id BETWEEN lo AND lo + 9999 AND i.a_status = 0;
    SET lo = lo + 10000;
  END WHILE;
END;;

DELIMITER ;

-- 6. Indexes, built while desks read and write.
ALTER TABLE data_inc ADD INDEX IF NOT EXISTS data_inc_waiting (a_status, DATE_TIME_UPPART), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE data_inc ADD INDEX IF NOT EXISTS data_inc_date_key (date_key), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE data_inc ADD INDEX IF NOT EXISTS data_inc_cid (cid), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE data_inc ADD INDEX IF NOT EXISTS data_inc_telephone (telephone), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE data_level_detail ADD INDEX IF NOT EXISTS data_level_detail_a_user (a_user, end_status), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE data_level_detail ADD INDEX IF NOT EXISTS data_level_detail_end_status (end_status), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE user_regist ADD INDEX IF NOT EXISTS user_regist_username (username), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE user_regist ADD INDEX IF NOT EXISTS user_regist_mm (mm_id), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE log_chk ADD INDEX IF NOT EXISTS log_chk_type (type), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE thaiaddress ADD INDEX IF NOT EXISTS thaiaddress_amp (amp_key, tmbpart), ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE organize_sub_list ADD INDEX IF NOT EXISTS organize_sub_org (org_id), ALGORITHM=INPLACE, LOCK=NONE;

DELIMITER ;;

-- A member's citizen number names them in handling records: unique where the stored members allow
-- it; where two members share one, a plain index and a note (the officer names of a complaint
-- handled by either would be doubled until one number is corrected).
BEGIN NOT ATOMIC
  IF NOT EXISTS (SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()
                  AND TABLE_NAME = 'user_regist' AND INDEX_NAME = 'user_regist_cid') THEN
    IF EXISTS (SELECT 1 FROM user_regist WHERE user_cid IS NOT NULL GROUP BY user_cid HAVING COUNT(*) > 1) THEN
      ALTER TABLE user_regist ADD INDEX user_regist_cid (user_cid), ALGORITHM=INPLACE, LOCK=NONE;
    ELSE
      ALTER TABLE user_regist ADD UNIQUE INDEX user_regist_cid (user_cid), ALGORITHM=INPLACE, LOCK=NONE;
    END IF;
  END IF;
  IF EXISTS (SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()
              AND TABLE_NAME = 'user_regist' AND INDEX_NAME = 'user_regist_cid' AND NON_UNIQUE = 1) THEN
    SELECT CONCAT('note: members share a citizen number (',
                  (SELECT GROUP_CONCAT(QUOTE(user_cid) ORDER BY user_cid SEPARATOR ', ') FROM
                     (SELECT user_cid FROM user_regist WHERE user_cid IS NOT NULL
                       GROUP BY user_cid HAVING COUNT(*) > 1) x),
                  '); give each member their own') AS upgrade;
  END IF;

  -- The views as they were, once, before they are replaced.
  INSERT INTO schema_upgrade_view (view_name, definition, saved_at)
    SELECT v.TABLE_NAME, v.VIEW_DEFINITION, NOW() FROM information_schema.VIEWS v
     WHERE v.TABLE_SCHEMA = DATABASE()
       AND v.TABLE_NAME IN ('show_address', 'show_amp_101', 'show_data_inc', 'show_check_all')
       AND NOT EXISTS (SELECT 1 FROM schema_upgrade_view s WHERE s.view_name = v.TABLE_NAME);
END;;

DELIMITER ;

-- 7. The views (as in schema.sql): the same columns and rows as before, the intake flag and the
--    filing date now read from data_inc and its indexes.

CREATE OR REPLACE ALGORITHM=MERGE VIEW show_address AS
  SELECT a.chwpart, a.amppart, a.tmbpart, a.name
  FROM thaiaddress a;

CREATE OR REPLACE ALGORITHM=MERGE VIEW show_amp_101 AS
  SELECT a.amp_key AS c_amp, a.name
  FROM thaiaddress a
  WHERE a.tmbpart = '00' AND a.amppart <> '00';

CREATE OR REPLACE ALGORITHM=MERGE VIEW show_data_inc AS
  SELECT
    i.id, i.full_name, i.cid, i.age, i.sex, i.occupation, i.numb, i.street, i.moo,
    i.home_name, i.tmb, i.amp, i.chw, i.telephone, i.memo_name, i.memo_list_user, i.email,
    COALESCE(d.call_status_id, i.call_status_id) AS call_status_id,
    COALESCE(d.type_org_id, i.type_org_id) AS type_org_id,
    i.ACTIVE, i.DATE_TIME_UPPART, i.m_file1, i.m_file2,
    cs.call_status_name, t.type_org_name, o.occupation_name, sx.sex_name,
    i.a_status,
    i.date_key,
    d.id AS d_id, d.chkdate, d.chktime, d.tmb_code, d.amp_code, d.chw_code, d.chk_admin,
    d.in_action_id, d.a_user, d.a_date, d.b_date, d.c_date, d.d_date, d.end_status,
    IF(d.id IS NULL, NULL, IFNULL(d.complaint_status_id, 0)) AS complaint_status_id,
    st.complaint_status_name,
    u1.user_fullname AS admin1, u2.user_fullname AS admin2,
    i.a_year, i.a_numb_id
  FROM data_inc i
  LEFT JOIN data_level_detail d ON d.id = i.id
  LEFT JOIN call_status cs ON cs.call_status_id = COALESCE(d.call_status_id, i.call_status_id)
  LEFT JOIN type_org t ON t.type_org_id = COALESCE(d.type_org_id, i.type_org_id)
  LEFT JOIN occupation_list o ON o.occupation_id = i.occupation
  LEFT JOIN sex_list sx ON sx.sex_id = i.sex
  LEFT JOIN complaint_status st ON st.complaint_status_id = d.complaint_status_id
  LEFT JOIN user_regist u1 ON u1.user_cid = d.chk_admin
  LEFT JOIN user_regist u2 ON u2.user_cid = d.a_user;

CREATE OR REPLACE ALGORITHM=MERGE VIEW show_check_all AS
  SELECT
    s.id, s.a_year, s.a_numb_id, s.date_key, s.DATE_TIME_UPPART, s.memo_name, s.memo_list_user,
    s.full_name, s.cid, s.age, s.sex, s.sex_name, s.occupation, s.occupation_name,
    s.type_org_id, s.type_org_name, s.call_status_id, s.call_status_name,
    s.a_status, s.d_id, s.chk_admin, s.admin1, s.chkdate, s.chktime,
    COALESCE(s.complaint_status_id, 0) AS complaint_status_id, s.complaint_status_name,
    s.chw_code, s.amp_code, s.tmb_code, s.in_action_id, s.a_user, s.admin2,
    s.a_date, s.b_date, s.c_date, s.d_date, s.end_status,
    IF(s.a_date IS NULL, 0, 1) + 0 * 10000000000 AS a_chk,
    IF(s.b_date IS NULL, 0, 1) + 0 * 10000000000 AS b_chk,
    IF(s.c_date IS NULL, 0, 1) + 0 * 10000000000 AS c_chk,
    IF(s.d_date IS NULL, 0, 1) + 0 * 10000000000 AS d_chk,
    e.end_status_name,
    DATEDIFF(s.chkdate, s.DATE_TIME_UPPART) AS chk_a,
    DATEDIFF(s.a_date, s.chkdate) AS chk_b,
    DATEDIFF(s.d_date, s.a_date) AS chk_c,
    DATEDIFF(s.d_date, s.DATE_TIME_UPPART) AS chk_d
  FROM show_data_inc s
  LEFT JOIN end_status e ON e.end_status_id = s.end_status;
