-- Years of a centre's work as the old program and the filing channels left them, loaded into
-- legacy_schema.sql before the upgrade: plain-text passwords, empty texts beside NULLs, zero and
-- missing dates, complaints never received, codes the code tables no longer hold. All Thai text
-- is stored as TIS-620 (the tables' set). The old server ran without strict mode.
SET NAMES utf8mb4;
SET SESSION sql_mode = '';

INSERT INTO thaiaddress (chwpart, amppart, tmbpart, name) VALUES
  ('99', '00', '00', 'เวลโมรา'), ('99', '01', '00', 'เมืองเวลโมรา'), ('99', '01', '01', 'ในเมือง'),
  ('99', '01', '02', 'ท่าช้าง'), ('99', '02', '00', 'ท่าวารี'), ('99', '02', '01', 'ท่าวารี'),
  ('10', '00', '00', 'กรุงเทพมหานคร'), ('10', '01', '00', 'พระนคร'), ('10', '01', '01', 'พระบรมมหาราชวัง');

INSERT INTO organize_list (org_id, org_full_name, org_sort_name) VALUES
  (1, 'สำนักงานจังหวัดเวลโมรา', 'สนจ.'), (2, 'ศูนย์ดำรงธรรม', '');
INSERT INTO organize_sub_list (org_sub_id, org_id, org_sub_full_name, org_sub_sort_name) VALUES
  (1, 1, 'กลุ่มงานอำนวยการ', NULL), (2, 2, 'กลุ่มงานรับเรื่อง', '');

-- Passwords as typed: "<username>-1234". Two retired members with an empty citizen number.
INSERT INTO user_regist (user_cid, user_fullname, username, password, user_chk, user_status, mm_id, m_id,
                         org_id, org_sub_id, position_name, position_type, email, telephone, user_img) VALUES
  ('3900000000001', 'นายหัวหน้า ศูนย์เก่า', 'chief', 'chief-1234', 'admin', 'Y', 1, 1, 1, 1, 'หัวหน้าศูนย์', 1, '', NULL, NULL),
  ('3900000000002', 'นางสาวรับเรื่อง ศูนย์เก่า', 'desk', 'desk-1234', 'staff', 'Y', 2, 2, 2, 2, '', NULL, NULL, '', NULL),
  ('3900000000003', 'นายดำเนินการ ศูนย์เก่า', 'officer', 'officer-1234', 'staff', 'Y', 3, NULL, 2, NULL, NULL, 9, '', '', ''),
  ('3900000000004', 'นางติดตาม ศูนย์เก่า', 'viewer', 'viewer-1234', 'user', 'Y', NULL, NULL, NULL, NULL, '', NULL, NULL, NULL, NULL),
  ('', 'นายเกษียณ หนึ่ง', 'old1', 'old1-1234', 'staff', 'N', 3, NULL, NULL, NULL, '', NULL, '', '', NULL),
  ('', 'นายเกษียณ สอง', 'old2', '', NULL, NULL, 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Complaints: 1-3 never received (one filed at a zero time, one without a time), 4-9 received in
-- every state, 10 with codes no longer in the code tables.
INSERT INTO data_inc (id, full_name, cid, age, sex, occupation, numb, street, moo, home_name, tmb, amp, chw, telephone,
                      memo_name, memo_list_user, email, call_status_id, type_org_id, ACTIVE, DATE_TIME_UPPART,
                      m_file1, m_file2, a_year, a_numb_id) VALUES
  (1, 'นายรอนาน ไม่มีใครรับ', '3100000000001', 61, 1, '01', '12', '', NULL, '', 'ในเมือง', 'เมืองเวลโมรา', 'เวลโมรา',
   '0812345678', 'ถนนเป็นหลุมเป็นบ่อ', 'ถนนหน้าบ้าน\nเป็นหลุมมาสองปี', '', 1, 1, 'Y', '2019-02-03 08:15:00', '', '', '2562', 'TVN-2562-000001'),
  (2, 'นางไม่ระบุ วันที่', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   'ไม่มีวันที่ส่ง', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 'นายศูนย์ ศูนย์', '', 0, 0, '', '', '', '', '', '', '', '', '', 'วันที่เป็นศูนย์', '', '', 0, 0, '',
   '0000-00-00 00:00:00', '', '', '', ''),
  (4, 'นางเปิดอยู่ ยังทำ', '3100000000004', 45, 2, '02', '7/1', 'สุขุมวิท', '3', 'บ้านสวน', 'ท่าช้าง', 'เมืองเวลโมรา', 'เวลโมรา',
   '021234567', 'ไฟฟ้าดับทั้งซอย', 'ไฟดับทุกคืน', 'a@example.com', 1, 1, 'Y', '2023-06-01 09:00:00', '', '', '2566', 'TVN-2566-000004'),
  (5, 'นายเคยร้อง ยังทำ', '3100000000004', 30, 1, '03', '', '', '', '', '', '', '', '021234567', 'น้ำประปาไม่ไหล', '', '', 1, 1,
   'Y', '2023-06-15 10:30:00', '', '', '2566', 'TVN-2566-000005'),
  (6, 'นางปิดแล้ว เสร็จ', '3100000000006', 52, 2, '04', '99', '', '1', '', 'ในเมือง', 'เมืองเวลโมรา', 'เวลโมรา', '',
   'ขยะไม่มีคนเก็บ', 'ขยะกองหน้าตลาด', '', 2, 3, 'Y', '2023-07-01 13:00:00', '', '', '2566', 'TVN-2566-000006'),
  (7, 'นายไม่รับ ซ้ำ', '3100000000007', NULL, 1, '01', '', '', '', '', '', '', '', '', 'เรื่องซ้ำ', '', '', 2, 2, 'Y',
   '2023-07-02 14:00:00', '', '', '2566', 'TVN-2566-000007'),
  (8, 'นางไม่มีสถานะ รับแล้ว', '3100000000008', 38, 2, '02', '', '', '', '', '', '', '', '', 'เสียงดังจากโรงงาน', '', NULL,
   2, 1, 'Y', '2023-08-10 08:00:00', NULL, NULL, '2566', 'TVN-2566-000008'),
  (9, 'นายปิดวันศูนย์ เก่า', '3100000000009', 70, 1, '09', '', '', '', '', '', '', '', '', 'ขอความช่วยเหลือค่ารักษา', '', '',
   10, 3, 'Y', '2021-01-05 11:00:00', '', '', '2564', 'TVN-2564-000009'),
  (10, 'นางรหัสเก่า หายไป', '3100000000010', 44, 3, '55', '', '', '', '', '', '', '', '', 'รหัสที่ยกเลิกแล้ว', '', '',
   42, 17, 'Y', '2023-08-20 16:45:00', '', '', '2566', 'TVN-2566-000010');

-- Handling records as the old desks saved them: no member stamp beyond chk_admin, end status
-- left empty by hand in one, a step date of zero in another, incident codes not in the register.
INSERT INTO data_level_detail (id, chkdate, chktime, chk_admin, type_org_id, call_status_id, chw_code, amp_code, tmb_code,
                               in_action_id, complaint_status_id, a_user, a_date, a_memo, b_date, b_memo, c_date, c_memo,
                               d_date, d_memo, end_status) VALUES
  (4, '2023-06-02', '09:30:00', '3900000000002', 1, 1, '99', '01', '02', 1, 1, '3900000000003', '2023-06-03', 'ส่งการไฟฟ้า',
   NULL, '', NULL, NULL, NULL, NULL, 1),
  (5, '2023-06-16', '08:00:00', '3900000000002', 1, 1, '99', '02', '01', 1, 2, '3900000000003', NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, 1),
  (6, '2023-07-01', '15:00:00', '3900000000001', 3, 2, '99', '01', '01', 2, 1, '3900000000003', '2023-07-02', 'แจ้ง อบต.',
   '2023-07-03', '', '2023-07-05', 'เก็บแล้ว', '2023-07-10', 'เรียบร้อย', 3),
  (7, '2023-07-02', '15:10:00', '3900000000002', 2, 2, '99', '01', '01', NULL, 4, '3900000000003', NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, 1),
  (8, '2023-08-11', '10:00:00', '3900000000002', 1, 2, '', '', '', NULL, NULL, '3900000000003', NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, NULL),
  (9, '2021-01-06', '09:00:00', '3900000000001', 3, 10, '98', '07', '03', 1, 2, NULL, '0000-00-00', '', NULL, NULL,
   NULL, NULL, '2021-02-01', 'ส่งต่อแล้ว', 2),
  (10, '2023-08-21', '09:00:00', '3900000000002', 17, 42, '99', '01', '01', 9, 7, '3900000000003', NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, 9);
