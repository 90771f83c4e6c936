-- A small tracking world. Complaints of 2024 in every state:
--   1 fully processed (closed, done), 2 waiting (no handling record, a quote in its title),
--   3 refused at intake (status 4: never listed), 4 a "%" in its title, 5 without code or title,
--   6 closed and forwarded, 7 in hand after step 1, 8 an end status outside the known ones,
--   9 end status 0.
-- And 1,200 complaints filed in June 2023 (ids 1001-2200) for the long list.
SET NAMES utf8mb4;

INSERT INTO thaiaddress (chwpart, amppart, tmbpart, name) VALUES
  ('99', '00', '00', 'จังหวัดบ้านเรา'),
  ('99', '01', '00', 'อำเภอเมืองบ้านเรา'),
  ('99', '01', '02', 'ตำบลริมน้ำ');

INSERT INTO user_regist (user_cid, user_fullname, username, user_chk, user_status, mm_id) VALUES
  ('2222222222222', 'นายสอง ลงรับ', 'two', 'staff', 'Y', 2),
  ('3333333333333', 'นายสาม ผู้รับผิดชอบ', 'three', 'staff', 'Y', 3);

INSERT INTO data_inc (id, a_year, a_numb_id, sex, occupation, memo_name, memo_list_user, call_status_id,
                      type_org_id, DATE_TIME_UPPART) VALUES
  (1, '2567', 'TVN-2567-0001', 1, '01', 'ถนนชำรุดหน้าบ้าน', 'ถนนหน้าบ้านเป็นหลุมลึก\nรถจักรยานยนต์ล้มบ่อย', 1, 1,
   '2024-01-31 09:00:00'),
  (2, '2567', 'TVN-2567-0002', 2, '03', 'ไฟฟ้าดับหน้าร้าน O''Neil', 'ไฟฟ้าดับทุกคืน', 1, 3, '2024-02-01 08:00:00'),
  (3, '2567', 'TVN-2567-0003', 1, '01', 'ร้องซ้ำ', 'เรื่องซ้ำกับเรื่องเดิม', 1, 1, '2024-02-01 13:00:00'),
  (4, '2567', 'TVN-2567-0004', 2, '02', 'น้ำประปาไม่ไหล 100%', 'ไม่มีน้ำใช้', 1, 1, '2024-02-15 10:00:00'),
  (5, '2567', NULL, 1, '01', NULL, 'ไม่มีรหัสและชื่อเรื่อง', 1, 1, '2024-02-16 10:00:00'),
  (6, '2567', 'TVN-2567-0006', 1, '01', 'เสียงดังยามวิกาล', 'เสียงดัง', 2, 2, '2024-03-01 10:00:00'),
  (7, '2567', 'TVN-2567-0007', 2, '01', 'ขยะไม่เก็บ', 'ขยะล้น', 2, 2, '2024-03-02 10:00:00'),
  (8, '2567', 'TVN-2567-0008', 1, '01', 'สถานะแปลก', 'สถานะนอกรายการ', 2, 2, '2024-03-03 10:00:00'),
  (9, '2567', 'TVN-2567-0009', 1, '01', 'สถานะศูนย์', 'สถานะศูนย์', 2, 2, '2024-03-04 10:00:00');

INSERT INTO data_level_detail (id, chkdate, chktime, chk_admin, type_org_id, call_status_id, chw_code, amp_code,
                               tmb_code, in_action_id, complaint_status_id, a_user, a_date, b_date, c_date, d_date,
                               end_status) VALUES
  (1, '2024-02-01', '10:15:30', '2222222222222', 2, 8, '99', '01', '02', 3, 2, '3333333333333',
   '2024-02-03', '2024-02-05', '2024-02-10', '2024-02-20', 3),
  (3, '2024-02-02', '09:00:00', '2222222222222', 1, 1, '99', '01', '02', 1, 4, '3333333333333',
   NULL, NULL, NULL, NULL, 1),
  (6, '2024-03-02', '09:00:00', '2222222222222', 2, 2, '99', '01', '02', 1, 1, '3333333333333',
   '2024-03-03', '2024-03-04', '2024-03-05', '2024-03-06', 2),
  (7, '2024-03-03', '09:00:00', '2222222222222', 2, 2, '99', '01', '02', 1, 1, '3333333333333',
   '2024-03-04', NULL, NULL, NULL, 1),
  (8, '2024-03-04', '09:00:00', '2222222222222', 2, 2, '99', '01', '02', 1, 1, '3333333333333',
   NULL, NULL, NULL, NULL, 9),
  (9, '2024-03-05', '09:00:00', '2222222222222', 2, 2, '99', '01', '02', 1, 1, '3333333333333',
   NULL, NULL, NULL, NULL, 0);

-- The long list: three complaint types in turn, forty complaints a day.
SET SESSION max_recursive_iterations = 5000;
INSERT INTO data_inc (id, a_year, a_numb_id, memo_name, type_org_id, call_status_id, DATE_TIME_UPPART)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)
SELECT 1000 + i, '2566', CONCAT('L-', LPAD(i, 4, '0')), CONCAT('เรื่องยาว ', i), 1 + i % 3, 1,
       TIMESTAMP('2023-06-01 08:00:00') + INTERVAL (i - 1) DIV 40 DAY + INTERVAL (i % 40) MINUTE
FROM n;
