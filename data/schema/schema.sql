-- VelmoraApp database: tables, views, indexes and the code rows the program relies on.
-- Loaded with `scripts/db load DIR DB schema.sql` (client character set utf8mb4); every table
-- stores its text as TIS-620, the set the program talks on the wire.
--
-- The program only reads the views and writes data_level_detail, organize_list,
-- organize_sub_list and user_regist. Complaints are filed into data_inc by other channels.

SET NAMES utf8mb4;
SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION';

-- ---------------------------------------------------------------------------------------------
-- Code tables: read whole with "select *", an integer key and a name.

CREATE TABLE type_org (
  type_org_id   INT NOT NULL PRIMARY KEY,
  type_org_name VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE call_status (
  call_status_id   INT NOT NULL PRIMARY KEY,
  call_status_name VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE in_action (
  in_action_id   INT NOT NULL PRIMARY KEY,
  in_action_name VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Intake status; 4 keeps a complaint out of the processing list and out of tracking.
CREATE TABLE complaint_status (
  complaint_status_id   INT NOT NULL PRIMARY KEY,
  complaint_status_name VARCHAR(80) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- End status; 1 is a complaint still in hand, every other value closes it.
CREATE TABLE end_status (
  end_status_id   INT NOT NULL PRIMARY KEY,
  end_status_name VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE position_list (
  position_id   INT NOT NULL PRIMARY KEY,
  position_name VARCHAR(100) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Rights levels: 1 intake and processing, 2 intake, 3 processing (the assignable officers).
CREATE TABLE mn_items (
  mm_id      INT NOT NULL PRIMARY KEY,
  m_fullname VARCHAR(100) NULL,
  m_status   CHAR(1) NOT NULL DEFAULT 'Y'
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Sex and occupation of the complainant, as the filing channels code them. The occupation
-- code is text in data_inc, so its key is text too (an integer key would defeat the index).
CREATE TABLE sex_list (
  sex_id   INT NOT NULL PRIMARY KEY,
  sex_name VARCHAR(4) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE occupation_list (
  occupation_id   VARCHAR(100) NOT NULL PRIMARY KEY,
  occupation_name VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Sign-in counts the rows of a role word: 9 admin, 5 staff, 3 user.
CREATE TABLE log_chk (
  log_id    INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  type      VARCHAR(10) NOT NULL,
  menu_name VARCHAR(100) NULL,
  KEY log_chk_type (type)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- ---------------------------------------------------------------------------------------------
-- Address register: one row per province, district and sub-district; "00" means none at that
-- level. amp_key (province + district) lets the district view be joined through an index.

CREATE TABLE thaiaddress (
  chwpart VARCHAR(2) NOT NULL,
  amppart VARCHAR(2) NOT NULL,
  tmbpart VARCHAR(2) NOT NULL,
  name    VARCHAR(80) NOT NULL,
  amp_key VARCHAR(4) AS (CONCAT(chwpart, amppart)) STORED,
  PRIMARY KEY (chwpart, amppart, tmbpart),
  KEY thaiaddress_amp (amp_key, tmbpart)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- ---------------------------------------------------------------------------------------------
-- Organisations and members.

CREATE TABLE organize_list (
  org_id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  org_full_name VARCHAR(200) NULL,
  org_sort_name VARCHAR(100) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE organize_sub_list (
  org_sub_id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  org_id            INT NULL,
  org_sub_full_name VARCHAR(200) NULL,
  org_sub_sort_name VARCHAR(100) NULL,
  KEY organize_sub_org (org_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- user_cid identifies a member in handling records and rights checks, so it is unique (two
-- members with one number would make the officer names of a complaint ambiguous); the
-- surrogate key user_id is what an update is keyed by. password holds an Argon2id hash.
CREATE TABLE user_regist (
  user_id       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  user_cid      VARCHAR(13) NULL,
  user_fullname VARCHAR(100) NULL,
  username      VARCHAR(50) NULL,
  password      VARCHAR(255) NULL,
  user_chk      VARCHAR(10) NULL,
  user_status   CHAR(1) NULL DEFAULT 'Y',
  mm_id         INT NULL,
  m_id          INT NULL,
  org_id        INT NULL,
  org_sub_id    INT NULL,
  position_name VARCHAR(100) NULL,
  position_type INT NULL,
  email         VARCHAR(50) NULL,
  telephone     VARCHAR(20) NULL,
  user_img      MEDIUMBLOB NULL,
  UNIQUE KEY user_regist_cid (user_cid),
  KEY user_regist_username (username),
  KEY user_regist_mm (mm_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- ---------------------------------------------------------------------------------------------
-- Complaints as filed, and their handling record.

CREATE TABLE data_inc (
  id               INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  full_name        VARCHAR(100) NULL,
  cid              VARCHAR(13) NULL,
  age              INT NULL,
  sex              INT NULL,
  occupation       VARCHAR(100) NULL,
  numb             VARCHAR(50) NULL,
  street           VARCHAR(50) NULL,
  moo              VARCHAR(20) NULL,
  home_name        VARCHAR(50) NULL,
  tmb              VARCHAR(80) NULL,
  amp              VARCHAR(80) NULL,
  chw              VARCHAR(80) NULL,
  telephone        VARCHAR(12) NULL,
  memo_name        VARCHAR(200) NULL,
  memo_list_user   TEXT NULL,
  email            VARCHAR(50) NULL,
  call_status_id   INT NULL,
  type_org_id      INT NULL,
  ACTIVE           VARCHAR(5) NULL,
  DATE_TIME_UPPART DATETIME NULL,
  m_file1          VARCHAR(200) NULL,
  m_file2          VARCHAR(200) NULL,
  a_year           VARCHAR(4) NULL,
  a_numb_id        VARCHAR(17) NULL,
  -- MariaDB refuses DATE_FORMAT in a generated column; this form gives yyyy-mm-dd.
  date_key         VARCHAR(10) AS (LEFT(CAST(DATE_TIME_UPPART AS CHAR), 10)) STORED,
  -- 1 once the complaint has a handling record, 0 before; kept by the triggers below, never
  -- written by hand. Stored so that the intake list's "a_status = 0" reads an index instead
  -- of testing every complaint against data_level_detail. BIGINT: the program reads a_status
  -- as a 64-bit integer.
  a_status         BIGINT NOT NULL DEFAULT 0,
  KEY data_inc_date_key (date_key),
  KEY data_inc_waiting (a_status, DATE_TIME_UPPART)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- At most one handling record per complaint: a second insert fails with a duplicate key.
-- A new record reads end_status 1 (in hand) until processing closes it.
CREATE TABLE data_level_detail (
  id                  INT NOT NULL PRIMARY KEY,
  chkdate             DATE NULL,
  chktime             TIME NULL,
  chk_admin           VARCHAR(13) NULL,
  type_org_id         INT NULL,
  call_status_id      INT NULL,
  chw_code            VARCHAR(8) NULL,
  amp_code            VARCHAR(8) NULL,
  tmb_code            VARCHAR(8) NULL,
  in_action_id        INT NULL,
  complaint_status_id INT NULL,
  a_user              VARCHAR(13) NULL,
  a_date              DATE NULL,
  a_memo              TEXT NULL,
  b_date              DATE NULL,
  b_memo              TEXT NULL,
  c_date              DATE NULL,
  c_memo              TEXT NULL,
  d_date              DATE NULL,
  d_memo              TEXT NULL,
  end_status          INT NULL DEFAULT 1,
  KEY data_level_detail_a_user (a_user, end_status),
  KEY data_level_detail_end_status (end_status)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- data_inc.a_status follows the existence of the complaint's handling record, whoever writes.
CREATE TRIGGER data_inc_filed BEFORE INSERT ON data_inc FOR EACH ROW
  SET NEW.a_status = EXISTS (SELECT 1 FROM data_level_detail d WHERE d.id = NEW.id);
CREATE TRIGGER data_inc_changed BEFORE UPDATE ON data_inc FOR EACH ROW
  SET NEW.a_status = EXISTS (SELECT 1 FROM data_level_detail d WHERE d.id = NEW.id);
CREATE TRIGGER data_level_detail_added AFTER INSERT ON data_level_detail FOR EACH ROW
  UPDATE data_inc SET a_status = 1 WHERE id = NEW.id;
CREATE TRIGGER data_level_detail_moved AFTER UPDATE ON data_level_detail FOR EACH ROW
  UPDATE data_inc SET a_status = (id = NEW.id) WHERE OLD.id <> NEW.id AND id IN (OLD.id, NEW.id);
CREATE TRIGGER data_level_detail_removed AFTER DELETE ON data_level_detail FOR EACH ROW
  UPDATE data_inc SET a_status = 0 WHERE id = OLD.id;

-- ---------------------------------------------------------------------------------------------
-- Views. All are plain joins (MERGE), so a condition on date_key, a_user or id in the
-- windows' statements reaches the base tables' indexes.

CREATE ALGORITHM=MERGE VIEW show_address AS
  SELECT a.chwpart, a.amppart, a.tmbpart, a.name
  FROM thaiaddress a;

-- District names keyed by province code followed by district code.
CREATE ALGORITHM=MERGE VIEW show_amp_101 AS
  SELECT a.amp_key AS c_amp, a.name
  FROM thaiaddress a
  WHERE a.tmbpart = '00' AND a.amppart <> '00';

-- One row per complaint. a_status is the stored flag of data_inc: 1 exactly when the handling
-- record exists. Type and problem: the intake officer's grouping once the complaint is
-- received, the filed values before. A received complaint whose intake status was left empty
-- reads status 0, so the lists' "complaint_status_id <> 4" keeps it (a NULL would hide it
-- from its officer).
CREATE ALGORITHM=MERGE VIEW show_data_inc AS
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

-- Tracking: the complaint with the flags of the four steps, the end status name and the
-- durations in whole days (NULL while either date is missing):
--   chk_a filing to intake, chk_b intake to step 1, chk_c step 1 to step 4, chk_d filing to step 4.
-- Every tracking statement filters "complaint_status_id <> 4"; a complaint that waits reads
-- status 0 here so that the filter keeps it in the list (a NULL would drop it). The step
-- flags carry "+ 0 * 10000000000" only to make them BIGINT like a_status; MariaDB narrows a
-- plain IF() or a CAST to INT.
CREATE ALGORITHM=MERGE VIEW show_check_all AS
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

-- ---------------------------------------------------------------------------------------------
-- Code rows the program relies on.

INSERT INTO end_status (end_status_id, end_status_name) VALUES
  (1, 'อยู่ระหว่างดำเนินการ'),
  (2, 'ส่งหน่วยงานที่เกี่ยวข้อง ยุติเรื่อง'),
  (3, 'ดำเนินการแล้วเสร็จ ยุติเรื่อง');

INSERT INTO complaint_status (complaint_status_id, complaint_status_name) VALUES
  (1, 'รับเรื่องและดำเนินการเอง'),
  (2, 'รับเรื่องและส่งต่อหน่วยงานที่เกี่ยวข้อง'),
  (3, 'รับเรื่องไว้เพื่อทราบและติดตามผล'),
  (4, 'ไม่รับเรื่อง (ซ้ำหรือข้อมูลไม่ครบถ้วน)');

INSERT INTO mn_items (mm_id, m_fullname, m_status) VALUES
  (1, 'ลงรับเรื่องและดำเนินการ', 'Y'),
  (2, 'ลงรับเรื่องร้องเรียน', 'Y'),
  (3, 'เจ้าหน้าที่ผู้รับผิดชอบดำเนินการ', 'Y'),
  (4, 'ดูรายงานอย่างเดียว (ยกเลิก)', 'N');

INSERT INTO log_chk (type, menu_name) VALUES
  ('admin', 'ระบบติดตาม และรายงาน'),
  ('admin', 'รับเรื่อง ร้องเรียน'),
  ('admin', 'เจ้าหน้าที่ TVN.'),
  ('admin', 'ลงทะเบียน หน่วยงาน'),
  ('admin', 'ลงทะเบียน กลุ่มงาน'),
  ('admin', 'ลงทะเบียน สมาชิก'),
  ('admin', 'แท็บ ระบบงาน'),
  ('admin', 'แท็บ ลงทะเบียน'),
  ('admin', 'ผู้ดูแลระบบ'),
  ('staff', 'ระบบติดตาม และรายงาน'),
  ('staff', 'รับเรื่อง ร้องเรียน'),
  ('staff', 'เจ้าหน้าที่ TVN.'),
  ('staff', 'แท็บ ระบบงาน'),
  ('staff', 'แท็บ ลงทะเบียน'),
  ('user', 'ระบบติดตาม และรายงาน'),
  ('user', 'แท็บ ระบบงาน'),
  ('user', 'แท็บ ลงทะเบียน');

INSERT INTO type_org (type_org_id, type_org_name) VALUES
  (1, 'ร้องเรียน/ร้องทุกข์'),
  (2, 'แจ้งเบาะแส'),
  (3, 'ขอความช่วยเหลือ'),
  (4, 'ข้อเสนอแนะ/ข้อคิดเห็น'),
  (5, 'สอบถามข้อมูล'),
  (6, 'ชมเชย');

INSERT INTO call_status (call_status_id, call_status_name) VALUES
  (1, 'ถนน ไฟฟ้า ประปา สาธารณูปโภค'),
  (2, 'สิ่งแวดล้อม มลพิษ เหตุรำคาญ'),
  (3, 'ยาเสพติด'),
  (4, 'การพนัน อบายมุข'),
  (5, 'ทุจริตและประพฤติมิชอบ'),
  (6, 'ที่ดิน ที่สาธารณะ บุกรุก'),
  (7, 'หนี้สินนอกระบบ'),
  (8, 'การให้บริการของหน่วยงานรัฐ'),
  (9, 'ความปลอดภัยในชีวิตและทรัพย์สิน'),
  (10, 'สวัสดิการและความเดือดร้อนทั่วไป');

INSERT INTO in_action (in_action_id, in_action_name) VALUES
  (1, 'อยู่ในอำนาจหน้าที่'),
  (2, 'ไม่อยู่ในอำนาจหน้าที่'),
  (3, 'อยู่ในอำนาจบางส่วน');

INSERT INTO position_list (position_id, position_name) VALUES
  (1, 'ข้าราชการ'),
  (2, 'พนักงานราชการ'),
  (3, 'ลูกจ้างประจำ'),
  (4, 'พนักงานจ้างเหมาบริการ');

INSERT INTO sex_list (sex_id, sex_name) VALUES
  (1, 'ชาย'),
  (2, 'หญิง');

INSERT INTO occupation_list (occupation_id, occupation_name) VALUES
  ('01', 'เกษตรกร'),
  ('02', 'รับจ้างทั่วไป'),
  ('03', 'ค้าขาย/ธุรกิจส่วนตัว'),
  ('04', 'ข้าราชการ'),
  ('05', 'พนักงานรัฐวิสาหกิจ'),
  ('06', 'พนักงานบริษัทเอกชน'),
  ('07', 'นักเรียน/นักศึกษา'),
  ('08', 'แม่บ้าน/พ่อบ้าน'),
  ('09', 'ข้าราชการบำนาญ'),
  ('10', 'ว่างงาน'),
  ('99', 'อื่น ๆ');

-- ---------------------------------------------------------------------------------------------
-- Complaint history: one line per saved change of a handling record, with the member, the
-- server's time and the changed fields' old and new values. Written by the triggers below in the
-- statement that changes the record, so a change and its line stand or fall together. The program
-- names the member and what it saved in @velmora_member and @velmora_action just before a save;
-- any other writer's change is recorded with both empty, never refused. Nothing here changes the
-- tables above.

CREATE TABLE complaint_history (
  history_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  id         INT NOT NULL,          -- the complaint
  changed_at DATETIME NOT NULL,     -- the server's time
  member_cid VARCHAR(13) NULL,      -- the signed-in member; NULL: written outside the program
  action     VARCHAR(20) NULL,      -- what the program saved (intake, step1..step4); NULL outside
  operation  CHAR(1) NOT NULL,      -- I a new record, U a changed one
  KEY complaint_history_complaint (id, history_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE complaint_history_field (
  history_id BIGINT NOT NULL,
  field      VARCHAR(32) NOT NULL,
  old_value  VARCHAR(500) NULL,
  new_value  VARCHAR(500) NULL,
  PRIMARY KEY (history_id, field)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- The earlier complaints of a complainant, found by citizen number or telephone.
CREATE INDEX data_inc_cid ON data_inc (cid);
CREATE INDEX data_inc_telephone ON data_inc (telephone);

DELIMITER ;;

-- A value as history keeps it: over 500 characters it is cut, never inside a Thai character
-- cluster (a vowel or tone mark stays with its consonant), and ends with the mark " [...]".
CREATE FUNCTION complaint_history_value(v TEXT CHARSET tis620) RETURNS VARCHAR(500) CHARSET tis620
  DETERMINISTIC NO SQL
BEGIN
  DECLARE n INT DEFAULT 494;
  IF v IS NULL OR CHAR_LENGTH(v) <= 500 THEN
    RETURN v;
  END IF;
  -- TIS-620 combining marks: MAI HAN-AKAT, SARA AM, SARA I..PHINTHU, MAITAIKHU..YAMAKKAN.
  WHILE n > 0 AND (ORD(SUBSTRING(v, n + 1, 1)) IN (209, 211)
                   OR ORD(SUBSTRING(v, n + 1, 1)) BETWEEN 212 AND 218
                   OR ORD(SUBSTRING(v, n + 1, 1)) BETWEEN 231 AND 238) DO
    SET n = n - 1;
  END WHILE;
  RETURN CONCAT(LEFT(v, n), ' [...]');
END;;

CREATE PROCEDURE complaint_history_field_add(hid BIGINT, name VARCHAR(32), old_v TEXT CHARSET tis620,
                                             new_v TEXT CHARSET tis620)
  MODIFIES SQL DATA
BEGIN
  IF NOT (old_v <=> new_v) THEN
    INSERT INTO complaint_history_field (history_id, field, old_value, new_value)
      VALUES (hid, name, complaint_history_value(old_v), complaint_history_value(new_v));
  END IF;
END;;

-- A bulk load (the demo and benchmark data, a restore) sets @velmora_bulk_load and writes no lines,
-- as a dump restored before its triggers writes none.
CREATE TRIGGER data_level_detail_history_added AFTER INSERT ON data_level_detail FOR EACH ROW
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

-- An update that changes nothing writes no line.
CREATE TRIGGER data_level_detail_history_changed AFTER UPDATE ON data_level_detail FOR EACH ROW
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

DELIMITER ;
