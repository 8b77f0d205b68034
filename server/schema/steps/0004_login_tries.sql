-- Version 3 to 4: the login throttle's counts live in the database, where every server of an
-- installation sees them. A new table: no stored value changes.

-- Failed logins per user and address, per address and per user, and the checks under way (see
-- login_throttle.h), where every server of an installation counts them; times in milliseconds
-- since 1970.
CREATE TABLE IF NOT EXISTS SV_INTEN (
    CLA_INTE VARCHAR(300) NOT NULL PRIMARY KEY,
    NUM_FALL INTEGER NOT NULL,
    ULT_FALL BIGINT NOT NULL,
    HAS_CERR BIGINT NOT NULL,
    NUM_CURS INTEGER NOT NULL,
    ULT_CURS BIGINT NOT NULL,
    ACT_USUA CHAR(8) NOT NULL,
    ACT_HORA TIMESTAMP NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL
);
