-- A centre's database as the program we replace left it: the tables and views it names, their
-- columns and types, and the code rows it relies on; nothing of ours (no intake flag column, no
-- history, no indexes beyond the keys, views that work the intake flag and the filing date out
-- on every read). Members carry no surrogate key; passwords are plain text in a short column.
-- Loaded by the upgrade tests instead of schema.sql, then data/schema/upgrade.sql is run on it.

SET NAMES utf8mb4;
SET SESSION sql_mode = '';

CREATE TABLE type_org (type_org_id INT NOT NULL PRIMARY KEY, type_org_name VARCHAR(50) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE call_status (call_status_id INT NOT NULL PRIMARY KEY, call_status_name VARCHAR(50) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE in_action (in_action_id INT NOT NULL PRIMARY KEY, in_action_name VARCHAR(50) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE complaint_status (complaint_status_id INT NOT NULL PRIMARY KEY, complaint_status_name VARCHAR(80) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE end_status (end_status_id INT NOT NULL PRIMARY KEY, end_status_name VARCHAR(50) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE position_list (position_id INT NOT NULL PRIMARY KEY, position_name VARCHAR(100) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE mn_items (mm_id INT NOT NULL PRIMARY KEY, m_fullname VARCHAR(100) NULL, m_status CHAR(1) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE sex_list (sex_id INT NOT NULL PRIMARY KEY, sex_name VARCHAR(4) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE occupation_list (occupation_id VARCHAR(100) NOT NULL PRIMARY KEY, occupation_name VARCHAR(50) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE log_chk (log_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, type VARCHAR(10) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE thaiaddress (
  chwpart VARCHAR(2) NOT NULL, amppart VARCHAR(2) NOT NULL, tmbpart VARCHAR(2) NOT NULL, name VARCHAR(80) NULL,
  PRIMARY KEY (chwpart, amppart, tmbpart)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE organize_list (
  org_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, org_full_name VARCHAR(200) NULL, org_sort_name VARCHAR(100) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE organize_sub_list (
  org_sub_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, org_id INT NULL, org_sub_full_name VARCHAR(200) NULL,
  org_sub_sort_name VARCHAR(100) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- No key at all: the old program updated members by their citizen number.
CREATE TABLE user_regist (
  user_cid VARCHAR(13) NULL, user_fullname VARCHAR(100) NULL, username VARCHAR(50) NULL, password VARCHAR(50) NULL,
  user_chk VARCHAR(10) NULL, user_status CHAR(1) NULL, mm_id INT NULL, m_id INT NULL, org_id INT NULL,
  org_sub_id INT NULL, position_name VARCHAR(100) NULL, position_type INT NULL, email VARCHAR(50) NULL,
  telephone VARCHAR(20) NULL, user_img MEDIUMBLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE data_inc (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, full_name VARCHAR(100) NULL, cid VARCHAR(13) NULL, age INT NULL,
  sex INT NULL, occupation VARCHAR(100) NULL, numb VARCHAR(50) NULL, street VARCHAR(50) NULL, moo VARCHAR(20) NULL,
  home_name VARCHAR(50) NULL, tmb VARCHAR(80) NULL, amp VARCHAR(80) NULL, chw VARCHAR(80) NULL,
  telephone VARCHAR(12) NULL, memo_name VARCHAR(200) NULL, memo_list_user TEXT NULL, email VARCHAR(50) NULL,
  call_status_id INT NULL, type_org_id INT NULL, ACTIVE VARCHAR(5) NULL, DATE_TIME_UPPART DATETIME NULL,
  m_file1 VARCHAR(200) NULL, m_file2 VARCHAR(200) NULL, a_year VARCHAR(4) NULL, a_numb_id VARCHAR(17) NULL
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE data_level_detail (
  id INT NOT NULL PRIMARY KEY, chkdate DATE NULL, chktime TIME NULL, chk_admin VARCHAR(13) NULL,
  type_org_id INT NULL, call_status_id INT NULL, chw_code VARCHAR(8) NULL, amp_code VARCHAR(8) NULL,
  tmb_code VARCHAR(8) NULL, in_action_id INT NULL, complaint_status_id INT NULL, a_user VARCHAR(13) NULL,
  a_date DATE NULL, a_memo TEXT NULL, b_date DATE NULL, b_memo TEXT NULL, c_date DATE NULL, c_memo TEXT NULL,
  d_date DATE NULL, d_memo TEXT NULL, end_status INT NULL DEFAULT 1
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE VIEW show_address AS SELECT chwpart, amppart, tmbpart, name FROM thaiaddress;
CREATE VIEW show_amp_101 AS
  SELECT CONCAT(chwpart, amppart) AS c_amp, name FROM thaiaddress WHERE tmbpart = '00' AND amppart <> '00';

-- The intake flag and the filing date worked out on every read.
CREATE VIEW show_data_inc AS
  SELECT
    i.id, i.full_name, i.cid, i.age, i.sex, i.occupation, i.numb, i.street, i.moo,
    i.home_name, i.tmb, i.amp, i.chw, i.telephone, i.memo_name, i.memo_list_user, i.email,
    COALESCE(d.call_status_id, i.call_status_id) AS call_status_id,
    COALESCE(d.type_org_id, i.type_org_id) AS type_org_id,
    i.ACTIVE, i.DATE_TIME_UPPART, i.m_file1, i.m_file2,
    cs.call_status_name, t.type_org_name, o.occupation_name, sx.sex_name,
    IF(d.id IS NULL, 0, 1) + 0 * 10000000000 AS a_status,
    DATE_FORMAT(i.DATE_TIME_UPPART, '%Y-%m-%d') AS date_key,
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

CREATE VIEW show_check_all AS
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

-- The code rows the program relies on, as the centre keeps them.
INSERT INTO end_status VALUES (1, 'อยู่ระหว่างดำเนินการ'), (2, 'ส่งหน่วยงานที่เกี่ยวข้อง ยุติเรื่อง'), (3, 'ดำเนินการแล้วเสร็จ ยุติเรื่อง');
INSERT INTO complaint_status VALUES
  (1, 'รับเรื่องและดำเนินการเอง'), (2, 'รับเรื่องและส่งต่อหน่วยงานที่เกี่ยวข้อง'),
  (3, 'รับเรื่องไว้เพื่อทราบและติดตามผล'), (4, 'ไม่รับเรื่อง (ซ้ำหรือข้อมูลไม่ครบถ้วน)');
INSERT INTO mn_items VALUES
  (1, 'ลงรับเรื่องและดำเนินการ', 'Y'), (2, 'ลงรับเรื่องร้องเรียน', 'Y'), (3, 'เจ้าหน้าที่ผู้รับผิดชอบดำเนินการ', 'Y'),
  (4, 'ดูรายงานอย่างเดียว (ยกเลิก)', 'N');
INSERT INTO log_chk (type) VALUES
  ('admin'), ('admin'), ('admin'), ('admin'), ('admin'), ('admin'), ('admin'), ('admin'), ('admin'),
  ('staff'), ('staff'), ('staff'), ('staff'), ('staff'), ('user'), ('user'), ('user');
INSERT INTO type_org VALUES
  (1, 'ร้องเรียน/ร้องทุกข์'), (2, 'แจ้งเบาะแส'), (3, 'ขอความช่วยเหลือ'), (4, 'ข้อเสนอแนะ/ข้อคิดเห็น'),
  (5, 'สอบถามข้อมูล'), (6, 'ชมเชย');
INSERT INTO call_status VALUES
  (1, 'ถนน ไฟฟ้า ประปา สาธารณูปโภค'), (2, 'สิ่งแวดล้อม มลพิษ เหตุรำคาญ'), (3, 'ยาเสพติด'), (4, 'การพนัน อบายมุข'),
  (5, 'ทุจริตและประพฤติมิชอบ'), (6, 'ที่ดิน ที่สาธารณะ บุกรุก'), (7, 'หนี้สินนอกระบบ'),
  (8, 'การให้บริการของหน่วยงานรัฐ'), (9, 'ความปลอดภัยในชีวิตและทรัพย์สิน'), (10, 'สวัสดิการและความเดือดร้อนทั่วไป');
INSERT INTO in_action VALUES (1, 'อยู่ในอำนาจหน้าที่'), (2, 'ไม่อยู่ในอำนาจหน้าที่'), (3, 'อยู่ในอำนาจบางส่วน');
INSERT INTO position_list VALUES (1, 'ข้าราชการ'), (2, 'พนักงานราชการ'), (3, 'ลูกจ้างประจำ'), (4, 'พนักงานจ้างเหมาบริการ');
INSERT INTO sex_list VALUES (1, 'ชาย'), (2, 'หญิง');
INSERT INTO occupation_list VALUES
  ('01', 'เกษตรกร'), ('02', 'รับจ้างทั่วไป'), ('03', 'ค้าขาย/ธุรกิจส่วนตัว'), ('04', 'ข้าราชการ'),
  ('05', 'พนักงานรัฐวิสาหกิจ'), ('06', 'พนักงานบริษัทเอกชน'), ('07', 'นักเรียน/นักศึกษา'), ('08', 'แม่บ้าน/พ่อบ้าน'),
  ('09', 'ข้าราชการบำนาญ'), ('10', 'ว่างงาน'), ('99', 'อื่น ๆ');
