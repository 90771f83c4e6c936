-- Organisations, work groups and members for the registry windows. Run again before each test:
-- it empties the three tables and restarts their keys.
TRUNCATE organize_list;
TRUNCATE organize_sub_list;
TRUNCATE user_regist;

INSERT INTO organize_list (org_id, org_full_name, org_sort_name) VALUES
  (1, 'สำนักงานจังหวัดตัวอย่าง', 'สนจ.'),
  (2, 'องค์การบริหารส่วนจังหวัดตัวอย่าง', 'อบจ.'),
  (3, 'เทศบาลเมืองตัวอย่าง', 'ทม.');

-- The third organisation has no work groups yet.
INSERT INTO organize_sub_list (org_sub_id, org_id, org_sub_full_name, org_sub_sort_name) VALUES
  (1, 1, 'กลุ่มงานอำนวยการ', 'อก.'),
  (2, 1, 'กลุ่มงานยุทธศาสตร์', 'ยศ.'),
  (3, 2, 'กองช่าง', 'กช.'),
  (4, 2, 'กองคลัง', 'กค.');

-- Passwords of an older database are plain text; the fourth member has no name, number or e-mail.
INSERT INTO user_regist (user_id, user_cid, user_fullname, username, password, user_chk, user_status, mm_id,
                         m_id, org_id, org_sub_id, position_name, position_type, email, telephone) VALUES
  (1, '1100100000011', 'สมชาย ใจดี', 'somchai', 'old-secret', 'admin', 'Y', 1, 1, 1, 1,
   'นักวิเคราะห์นโยบายและแผน', 1, 'somchai@example.go.th', '0812345678'),
  (2, '3100200000022', 'สมหญิง รักงาน', 'somying', 'pw2', 'staff', 'Y', 2, 2, 1, 2,
   'นักจัดการงานทั่วไป', 2, 'somying@example.go.th', '0823456789'),
  (3, '5100300000033', 'ดาวใจ โอ''ไบรอัน', 'daojai', 'pw3', 'user', 'N', 3, 3, 2, 3,
   'นายช่างโยธา', 3, NULL, NULL),
  (4, NULL, NULL, 'ghost', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
