-- header
CREATE TABLE vt_schema.awkward(
  "ID"  BIGINT,
  "TXT"  VARCHAR(40),
  "NUM"  DOUBLE PRECISION,
  "FLAG"  BOOLEAN,
  "DAY"  DATE);

INSERT INTO vt_schema.awkward
  ("ID","TXT","NUM","FLAG","DAY")
VALUES(1,'say "hi"',1234.5,true,'2024-02-29');

COMMIT WORK;

INSERT INTO vt_schema.awkward
  ("ID","TXT","NUM","FLAG","DAY")
VALUES(9223372036854775807,'a,b;c','NaN',false,NULL);

INSERT INTO vt_schema.awkward
  ("ID","TXT","NUM","FLAG","DAY")
VALUES(-9223372036854775808,'line1
line2
line3',-0.001,NULL,'1999-12-31');

INSERT INTO vt_schema.awkward
  ("ID","TXT","NUM","FLAG","DAY")
VALUES(NULL,'',NULL,true,'2000-01-01');

COMMIT WORK;

INSERT INTO vt_schema.awkward
  ("ID","TXT","NUM","FLAG","DAY")
VALUES(42,NULL,'Infinity',false,'2024-01-02');

INSERT INTO vt_schema.awkward
  ("ID","TXT","NUM","FLAG","DAY")
VALUES(0,'café € 日本 it''s',1e+20,true,'2024-01-03');

INSERT INTO vt_schema.awkward
  ("ID","TXT","NUM","FLAG","DAY")
VALUES(-5,'  padded  ',0.5,false,'2024-12-31');

COMMIT WORK;

COMMIT WORK;
-- footer
