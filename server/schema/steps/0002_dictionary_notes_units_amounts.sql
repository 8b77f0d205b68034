-- Version 1 (the first schema that recorded its version) to 2: the worker sessions name their run,
-- the translation service's languages and dictionaries, notes numbered by the server, the units of
-- the concepts, and amounts kept as exact decimals.
-- Databases made between the two versions already have some of this (and `serve` used to add
-- RMT_PADR itself), so every change is written to leave what is there alone.

-- @unless-column SV_SESIO.RMT_PADR
ALTER TABLE SV_SESIO ADD COLUMN RMT_PADR INTEGER;

CREATE TABLE IF NOT EXISTS GN_IDIOM (
    COD_LANG INTEGER NOT NULL PRIMARY KEY,
    NOM_LANG VARCHAR(40) NOT NULL,
    ACT_USUA CHAR(8) NOT NULL,
    ACT_HORA TIMESTAMP NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL
);

CREATE TABLE IF NOT EXISTS GN_DICCI (
    COD_LANG INTEGER NOT NULL,
    COD_PROG VARCHAR(40) NOT NULL,
    TIP_ENTR VARCHAR(10) NOT NULL CHECK (TIP_ENTR IN ('texto', 'campo', 'etiqueta')),
    NUM_ENTR INTEGER NOT NULL,
    ORI_TEXT VARCHAR(400) NOT NULL,
    TRA_TEXT VARCHAR(400) NOT NULL,
    ACT_USUA CHAR(8) NOT NULL,
    ACT_HORA TIMESTAMP NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL,
    PRIMARY KEY (COD_LANG, COD_PROG, TIP_ENTR, NUM_ENTR)
);

CREATE TABLE IF NOT EXISTS GN_NUNOT (
    FOR_NOTA CHAR(20) NOT NULL PRIMARY KEY,
    ULT_NOTA INTEGER NOT NULL,
    ACT_USUA CHAR(8) NOT NULL,
    ACT_HORA TIMESTAMP NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL
);

-- @unless-column NM_CONCE.UNI_CONC
ALTER TABLE NM_CONCE ADD COLUMN UNI_CONC VARCHAR(10);

-- Amounts were DOUBLE PRECISION; every stored amount is whole cents, which the retype checks.
-- @retype NM_CONTR.SUE_BASI NUMERIC(18,2)
-- @retype NM_CONTR.CON_FIJ1 NUMERIC(18,2)
-- @retype NM_CONTR.CON_FIJ2 NUMERIC(18,2)
-- @retype NM_CONTR.CON_FIJ3 NUMERIC(18,2)
-- @retype NM_ACUMU.VAL_CONC NUMERIC(18,2)
-- @retype NM_PRENO.VAL_CONC NUMERIC(18,2)
