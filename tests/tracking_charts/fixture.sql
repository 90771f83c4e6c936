-- A month of complaints (January 2024) counted by the five charts, and a few around it:
--   id 3 is filed in another province (98), id 5 has intake status 4, id 6 waits (no handling
--   record), id 9 lies in a district that has no name, ids 7 and 8 fall just outside the month.
-- March 2024 holds codes that only the server's collation groups and orders: occupations 'ab'
-- and 'AB ' are one, the Thai 'เกษตร' sorts before 'ขาย' (not so by their bytes), district
-- '01 ' is '01', id 14 waits and id 15 has neither code nor title for the search text to match.
SET NAMES utf8mb4;

INSERT INTO thaiaddress (chwpart, amppart, tmbpart, name) VALUES
  ('99', '00', '00', 'จังหวัดบ้านเรา'),
  ('99', '01', '00', 'อำเภอเมืองบ้านเรา'),
  ('99', '02', '00', 'อำเภอนาดี'),
  ('98', '00', '00', 'จังหวัดข้างเคียง'),
  ('98', '01', '00', 'อำเภอเมืองข้างเคียง');

INSERT INTO data_inc (id, full_name, occupation, memo_name, call_status_id, type_org_id, a_year, a_numb_id,
                      DATE_TIME_UPPART) VALUES
  (1,  'ผู้ร้องหนึ่ง', '01', 'ถนนชำรุด',        1, 1, '2567', 'TVN-001', '2024-01-01 00:00:00'),
  (2,  'ผู้ร้องสอง',  '02', 'ไฟฟ้าดับ',         2, 1, '2567', 'TVN-002', '2024-01-05 10:00:00'),
  (3,  'ผู้ร้องสาม',  '01', 'ถนนเป็นหลุม',      2, 2, '2567', 'TVN-003', '2024-01-10 10:00:00'),
  (4,  'ผู้ร้องสี่',   '03', 'ยาเสพติดในชุมชน',  3, 3, '2567', 'TVN-004', '2024-01-15 10:00:00'),
  (5,  'ผู้ร้องห้า',  '01', 'น้ำไม่ไหล',         1, 1, '2567', 'TVN-005', '2024-01-20 10:00:00'),
  (6,  'ผู้ร้องหก',   '03', 'ถนนมืด',           2, 2, '2567', 'TVN-006', '2024-01-31 23:59:59'),
  (7,  'ผู้ร้องเจ็ด',  '01', 'ถนนชำรุดปีก่อน',    1, 1, '2566', 'TVN-007', '2023-12-31 23:59:59'),
  (8,  'ผู้ร้องแปด',  '01', 'ถนนชำรุดเดือนหน้า', 1, 1, '2567', 'TVN-008', '2024-02-01 00:00:00'),
  (9,  'ผู้ร้องเก้า',  '05', 'ขยะล้นถัง',        8, 4, '2567', 'TVN-009', '2024-01-25 10:00:00'),
  (10, 'ผู้ร้องสิบ',  '01', 'ไฟฟ้าดับทั้งซอย',   1, 1, '2567', 'TVN-010', '2024-01-12 10:00:00');

INSERT INTO data_level_detail (id, chkdate, chktime, type_org_id, call_status_id, chw_code, amp_code, tmb_code,
                               complaint_status_id) VALUES
  (1,  '2024-01-02', '09:00:00', 1, 1, '99', '01', '01', 1),
  (2,  '2024-01-06', '09:00:00', 1, 2, '99', '02', '01', 2),
  (3,  '2024-01-11', '09:00:00', 2, 2, '98', '01', '01', 1),
  (4,  '2024-01-16', '09:00:00', 3, 3, '99', '01', '02', 3),
  (5,  '2024-01-21', '09:00:00', 1, 1, '99', '01', '01', 4),
  (7,  '2024-01-02', '09:00:00', 1, 1, '99', '01', '01', 1),
  (8,  '2024-02-02', '09:00:00', 1, 1, '99', '01', '01', 1),
  (9,  '2024-01-26', '09:00:00', 4, 8, '99', '03', '01', 1),
  (10, '2024-01-13', '09:00:00', 1, 1, '99', '02', '02', 1);

INSERT INTO occupation_list (occupation_id, occupation_name) VALUES
  ('AB', 'อาชีพรหัสอังกฤษ'), ('ขาย', 'ค้าขายรหัสไทย'), ('เกษตร', 'เกษตรรหัสไทย');

INSERT INTO data_inc (id, full_name, occupation, memo_name, call_status_id, type_org_id, a_year, a_numb_id,
                      DATE_TIME_UPPART) VALUES
  (11, 'ผู้ร้องสิบเอ็ด', 'ab',    'ถนนใหม่ชำรุด', 1, 1, '2567', 'TVN-011', '2024-03-01 10:00:00'),
  (12, 'ผู้ร้องสิบสอง', 'AB ',   'ไฟฟ้าดับ',    2, 2, '2567', 'TVN-012', '2024-03-02 10:00:00'),
  (13, 'ผู้ร้องสิบสาม', 'ขาย',   'ถนนแตก',      1, 1, '2567', 'TVN-013', '2024-03-03 10:00:00'),
  (14, 'ผู้ร้องสิบสี่',  'เกษตร', 'น้ำท่วม',      1, 1, '2567', 'TVN-014', '2024-03-04 10:00:00'),
  (15, 'ผู้ร้องสิบห้า',  NULL,    NULL,         1, 1, '2567', NULL,      '2024-03-05 10:00:00');

INSERT INTO data_level_detail (id, chkdate, chktime, type_org_id, call_status_id, chw_code, amp_code, tmb_code,
                               complaint_status_id) VALUES
  (11, '2024-03-02', '09:00:00', 1, 1, '99', '01 ', '01', 1),
  (12, '2024-03-03', '09:00:00', 2, 2, '99', '01', '01', 1),
  (13, '2024-03-04', '09:00:00', 1, 1, '98', '01', '01', 1),
  (15, '2024-03-06', '09:00:00', 1, 1, '99', '02', '01', 1);
