-- Version 4 to 5: a tabulation run remembers its ranges and its mails, so that a run that failed in
-- part can be finished later by any server of the installation. New tables: no stored value
-- changes.

-- One row per run folder of a tabulation: its owner, its company and everything its workers were
-- sent (the parameter document, the employee statement and its criteria), by a run number of its
-- own (RMT_IPRO is the form's session, shared by the runs of one form).
-- EST_EJEC: 'A' running, 'P' closed with ranges or mails pending, 'T' closed complete.
CREATE TABLE IF NOT EXISTS SV_EJECU (
    ID_EJEC INTEGER NOT NULL PRIMARY KEY,
    COD_EMPR SMALLINT NOT NULL,
    COD_USUA CHAR(8) NOT NULL,
    RMT_IPRO INTEGER NOT NULL,
    RUT_SERV VARCHAR(500) NOT NULL,
    COD_PROG CHAR(8) NOT NULL,
    TXT_JSON TEXT NOT NULL,
    TXT_CONS TEXT,
    TXT_PARA TEXT,
    NUM_BUFF INTEGER NOT NULL,
    NUM_REGI INTEGER NOT NULL,
    EST_EJEC CHAR(1) NOT NULL,
    FEC_CREA TIMESTAMP NOT NULL,
    ACT_USUA CHAR(8) NOT NULL,
    ACT_HORA TIMESTAMP NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL
);
CREATE INDEX IF NOT EXISTS SV_EJECU_RUTA ON SV_EJECU (RUT_SERV);

-- A worker's range of a run (record positions of the statement). EST_RANG: 'C' under way, 'T'
-- done, 'F' failed (MEN_RANG), 'N' not started. HUE_RANG: the range's data at its first attempt.
CREATE TABLE IF NOT EXISTS SV_EJRAN (
    ID_EJEC INTEGER NOT NULL,
    IDX_MINI INTEGER NOT NULL,
    IDX_MAXI INTEGER NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    NUM_HILO INTEGER NOT NULL,
    EST_RANG CHAR(1) NOT NULL,
    MEN_RANG TEXT,
    HUE_RANG VARCHAR(200),
    NUM_INTE INTEGER NOT NULL,
    ACT_USUA CHAR(8) NOT NULL,
    ACT_HORA TIMESTAMP NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL,
    PRIMARY KEY (ID_EJEC, IDX_MINI)
);

-- A statement's mail in a run. EST_CORR: 'E' sent (the SMTP server accepted it), 'R' refused
-- (RES_CORR: the server's answer), 'N' not tried. ARC_CORR: the statement's file in its range's shelf.
CREATE TABLE IF NOT EXISTS SV_EJCOR (
    ID_EJEC INTEGER NOT NULL,
    COD_EMPL DOUBLE PRECISION NOT NULL,
    NRO_CONT CHAR(12) NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    IDX_MINI INTEGER NOT NULL,
    EST_CORR CHAR(1) NOT NULL,
    RES_CORR TEXT,
    ARC_CORR VARCHAR(500),
    NOM_EMPL VARCHAR(128),
    ACT_USUA CHAR(8) NOT NULL,
    ACT_HORA TIMESTAMP NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL,
    PRIMARY KEY (ID_EJEC, COD_EMPL, NRO_CONT)
);
