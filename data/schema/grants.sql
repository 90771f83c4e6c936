-- VelmoraApp: the database accounts of a site, each with the least rights that its work needs.
-- A site's administrator runs it once, in the program's database, after schema.sql; running it
-- again sets the password again and resets the account's rights to exactly these. No account
-- name or password is written here: the administrator sets them as variables first.
--
--   (echo "SET @desk_user='desk', @desk_password='...', @intake_user='intake', @intake_password='...';"
--    cat data/schema/grants.sql) | mariadb -u root -p velmora_db
--
--   @desk_user, @desk_password       the account of the program's desks (settings file Username/Password)
--   @intake_user, @intake_password   the account of the outside channels that file complaints
--   @desk_host, @intake_host         where the account may connect from (default '%', e.g. '10.20.%')
-- Leave either user unset to skip that account; run again with another @desk_user to give each
-- desk its own account.
--
-- desk: reads the views and tables the windows read; inserts and updates the four tables the
--   windows save (handling records, organisations, work groups, members). It deletes nothing,
--   reads no base complaint table (only the views), and cannot create, alter, drop, grant or
--   touch files. Ending its own statements (KILL QUERY) and listing its own sessions need no right.
-- intake: files new complaints (INSERT into data_inc, the database numbers them and keeps the
--   intake flag); it reads, changes and deletes nothing.

DELIMITER //
BEGIN NOT ATOMIC
  DECLARE db TEXT DEFAULT CONCAT('`', REPLACE(DATABASE(), '`', '``'), '`');
  DECLARE account TEXT;
  DECLARE filed TEXT;

  IF DATABASE() IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'grants.sql: run it in the program''s database (mariadb ... velmora_db)';
  END IF;
  IF COALESCE(@desk_user, '') = '' AND COALESCE(@intake_user, '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'grants.sql: set @desk_user and @desk_password (or @intake_user and @intake_password) first';
  END IF;

  IF COALESCE(@desk_user, '') <> '' THEN
    IF COALESCE(@desk_password, '') = '' THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'grants.sql: @desk_password is empty';
    END IF;
    SET account = CONCAT(QUOTE(@desk_user), '@', QUOTE(COALESCE(NULLIF(@desk_host, ''), '%')));
    EXECUTE IMMEDIATE CONCAT('CREATE USER IF NOT EXISTS ', account);
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', account, ' IDENTIFIED BY ', QUOTE(@desk_password));
    EXECUTE IMMEDIATE CONCAT('REVOKE ALL PRIVILEGES, GRANT OPTION FROM ', account);
    FOR g IN (
      -- the complaint lists (intake, processing, tracking, charts) and the address cascade
      SELECT 'SELECT' AS what, 'show_data_inc' AS obj UNION ALL
      SELECT 'SELECT', 'show_check_all' UNION ALL
      SELECT 'SELECT', 'show_address' UNION ALL
      SELECT 'SELECT', 'show_amp_101' UNION ALL
      SELECT 'SELECT', 'thaiaddress' UNION ALL
      -- code lists of the drop-downs and the tracking grid
      SELECT 'SELECT', 'type_org' UNION ALL
      SELECT 'SELECT', 'call_status' UNION ALL
      SELECT 'SELECT', 'in_action' UNION ALL
      SELECT 'SELECT', 'complaint_status' UNION ALL
      SELECT 'SELECT', 'end_status' UNION ALL
      SELECT 'SELECT', 'position_list' UNION ALL
      SELECT 'SELECT', 'mn_items' UNION ALL
      -- sign-in's role rows
      SELECT 'SELECT', 'log_chk' UNION ALL
      -- a complaint's history: read only; the database's own triggers write it
      SELECT 'SELECT', 'complaint_history' UNION ALL
      SELECT 'SELECT', 'complaint_history_field' UNION ALL
      -- what the windows save: intake and processing the handling record, the registries theirs
      -- (sign-in reads user_regist too: it checks the password hash in the program)
      SELECT 'SELECT, INSERT, UPDATE', 'data_level_detail' UNION ALL
      SELECT 'SELECT, INSERT, UPDATE', 'organize_list' UNION ALL
      SELECT 'SELECT, INSERT, UPDATE', 'organize_sub_list' UNION ALL
      SELECT 'SELECT, INSERT, UPDATE', 'user_regist'
    ) DO
      EXECUTE IMMEDIATE CONCAT('GRANT ', g.what, ' ON ', db, '.`', g.obj, '` TO ', account);
    END FOR;
  END IF;

  IF COALESCE(@intake_user, '') <> '' THEN
    IF COALESCE(@intake_password, '') = '' THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'grants.sql: @intake_password is empty';
    END IF;
    SET account = CONCAT(QUOTE(@intake_user), '@', QUOTE(COALESCE(NULLIF(@intake_host, ''), '%')));
    EXECUTE IMMEDIATE CONCAT('CREATE USER IF NOT EXISTS ', account);
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', account, ' IDENTIFIED BY ', QUOTE(@intake_password));
    EXECUTE IMMEDIATE CONCAT('REVOKE ALL PRIVILEGES, GRANT OPTION FROM ', account);
    -- Every filed column but the number (the database gives it), the intake flag (kept by the
    -- triggers) and the computed ones.
    SELECT GROUP_CONCAT(CONCAT('`', column_name, '`') ORDER BY ordinal_position) INTO filed
      FROM information_schema.columns
     WHERE table_schema = DATABASE() AND table_name = 'data_inc'
       AND column_name NOT IN ('id', 'a_status') AND is_generated = 'NEVER';
    EXECUTE IMMEDIATE CONCAT('GRANT INSERT (', filed, ') ON ', db, '.`data_inc` TO ', account);
  END IF;
END //
DELIMITER ;
