-- The byte harness's database (bench/byte_harness.py): tables of every value kind the display
-- formats and the writers tell apart. Deterministic: no now(), no random(); the rows come from
-- generate_series and fixed lists, so every run builds the same bytes.

-- kinds: one column per value kind, 2,600 rows (more than one fetched block of 2,000 rows and many
-- pages of the paged formats); rows 1-40 hold the edge values, the rest are generated.
CREATE TABLE kinds (
  id    integer PRIMARY KEY,
  i2    smallint,
  i4    integer,
  i8    bigint,
  num   numeric,
  num2  numeric(12,2),
  f4    real,
  f8    double precision,
  cash  money,
  flag  boolean,
  d     date,
  ts    timestamp,
  tstz  timestamptz,
  t     time,
  ttz   timetz,
  iv    interval,
  txt   text,
  vc    varchar(40),
  ch    char(8),
  memo  text,
  bin   bytea,
  u     uuid,
  j     json,
  jb    jsonb,
  ia    integer[],
  ta    text[],
  ip    inet
);

INSERT INTO kinds (id) VALUES (1);  -- every value NULL

INSERT INTO kinds VALUES
(2, 0, 0, 0, 0, 0, 0, 0, 0, false, '2000-01-01', '2000-01-01 00:00:00', '2000-01-01 00:00:00+00', '00:00:00',
 '00:00:00+00', '0 seconds', '', '', '', '', '', '00000000-0000-0000-0000-000000000000', '{}', '{}', '{}', '{}',
 '0.0.0.0'),
(3, 32767, 2147483647, 9223372036854775807, 99999999999999999999999999999999.999999999999, 9999999999.99,
 3.4028235e38, 1.7976931348623157e308, 92233720368547758.07, true, '5874897-12-31', '294276-12-31 23:59:59.999999',
 '294276-12-31 23:59:59.999999+00', '24:00:00', '24:00:00-15:59', '178000000 years 11 mons 30 days 23:59:59.999999',
 'max', repeat('M', 40), 'MMMMMMMM', repeat('m', 254), '\xffffffff', 'ffffffff-ffff-ffff-ffff-ffffffffffff',
 '{"max": 1.7976931348623157e308}', '{"max": 99999999999999999999}', '{2147483647}', '{"max"}',
 '255.255.255.255'),
(4, -32768, -2147483648, -9223372036854775808, -99999999999999999999999999999999.999999999999, -9999999999.99,
 -3.4028235e38, -1.7976931348623157e308, -92233720368547758.08, false, '4713-01-01 BC', '4713-01-01 00:00:00 BC',
 '4713-01-01 00:00:00+00 BC', '00:00:00', '00:00:00+15:59', '-178000000 years -11 mons -30 days -23:59:59.999999',
 'min', 'm', 'm', repeat('n', 255), '\x00', '00000000-0000-0000-0000-000000000001', '[]', '[]', '{-2147483648}',
 '{""}', '::1'),
(5, 1, 1, 1, 'Infinity', 1, 'Infinity', '-Infinity', 1, true, 'infinity', 'infinity', '-infinity', '23:59:59.999999',
 '23:59:59.999999+14', '1 day', 'infinite', 'inf', 'inf', repeat('o', 256), '\x01', '10000000-0000-0000-0000-000000000000',
 'null', 'null', '{NULL}', '{NULL}', '192.168.0.0/16'),
(6, -1, -1, -1, 'NaN', -1, 'NaN', 'NaN', -1, false, '-infinity', '-infinity', 'infinity', '12:00:00', '12:00:00-12',
 '-1 day', 'not a number', 'nan', 'nan', repeat('p', 1000), '\x00ff00ff', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11',
 '"text"', '"text"', '{1,-1}', '{NaN}', 'fe80::1/64'),
(7, 2, 2, 2, '-Infinity', 0.01, 1.4e-45, 4.9e-324, 0.01, true, '0001-01-01', '0001-01-01 00:00:00', '0001-01-01 00:00:00+00',
 '00:00:00.000001', '00:00:00.000001+00', '00:00:00.000001', 'tiny', 'tiny', 'tiny', 'tiny', '\x7f',
 '01234567-89ab-cdef-0123-456789abcdef', '1e-300', '1e-300', '{2}', '{"tiny"}', '10.0.0.1'),
(8, 3, 3, 3, 0.000000000000000000000000000001, 0.5, 1.17549435e-38, 2.2250738585072014e-308, 0.5, false, '1899-12-30',
 '1899-12-30 00:00:00', '1899-12-30 00:00:00+00', '00:00:00.5', '00:00:00.5+01', '0.5 seconds', 'epoch of the day count',
 'x', 'x', 'x', '\x00', '00000000-0000-0000-0000-00000000000a', '0', '0', '{3}', '{x}', '127.0.0.1'),
(9, 4, 4, 4, 1.005, 1.00, 0.1, 0.1, 1.005, true, '1899-12-29', '1899-12-29 12:00:00', '1899-12-29 12:00:00+00',
 '12:00:00', '12:00:00+00', '12:00:00', 'day before the epoch, noon', 'y', 'y', 'y', '\x0a0d',
 '00000000-0000-0000-0000-00000000000b', '1.005', '1.005', '{4}', '{y}', '127.0.0.2'),
(10, 5, 5, 5, 2.675, 2.68, 0.285, 0.285, 2.675, false, '1899-12-31', '1899-12-31 23:59:59.999', '1899-12-31 23:59:59.999+00',
 '12:30:00', '12:30:00+00', '12:30:00', 'rounding', 'z', 'z', 'z', '\x09', '00000000-0000-0000-0000-00000000000c',
 '2.675', '2.675', '{5}', '{z}', '127.0.0.3'),
(11, 6, 6, 6, -0.5, -0.50, -0.5, -0.5, -0.5, true, '1900-01-01', '1900-01-01 00:00:00', '1900-01-01 00:00:00+00',
 '00:30:00', '00:30:00+00', '00:30:00', 'negative half', 'a', 'a', 'a', '\x20', '00000000-0000-0000-0000-00000000000d',
 '-0.5', '-0.5', '{-5}', '{a}', '127.0.0.4'),
(12, 7, 7, 7, 999.995, 999.99, 999.995, 999.995, 999.995, false, '1900-02-28', '1900-02-28 23:59:59', '1900-02-28 23:59:59+00',
 '23:59:59', '23:59:59+00', '23:59:59', 'carry into the next digit', 'b', 'b', 'b', '\x41',
 '00000000-0000-0000-0000-00000000000e', '999.995', '999.995', '{7}', '{b}', '127.0.0.5'),
(13, 8, 8, 8, 9.9999999, 10.00, 9.999999, 9.9999999999999999, 9.99, true, '2000-02-29', '2000-02-29 12:59:59.5',
 '2000-02-29 12:59:59.5+00', '12:59:59.5', '12:59:59.5+00', '12:59:59.5', 'leap day', 'c', 'c', 'c', '\x42',
 '00000000-0000-0000-0000-00000000000f', '9.99', '9.99', '{8}', '{c}', '127.0.0.6'),
(14, 9, 9, 9, 123456789012345678901234567890.123456789012345678901234567890, 1234567890.12, 123456.789, 123456789012345.6,
 1234567890.12, false, '9999-12-31', '9999-12-31 23:59:59.999999', '9999-12-31 23:59:59.999999+00', '23:59:59.999',
 '23:59:59.999+00', '1 year 2 mons 3 days 04:05:06.789', 'many digits', 'd', 'd', 'd', '\x43',
 '00000000-0000-0000-0000-000000000010', '123456789012345678901234567890', '123456789012345678901234567890',
 '{9}', '{d}', '127.0.0.7'),
(15, 10, 10, 10, -0.000000000000000000001, -0.01, -1e-7, -1e-7, -0.01, true, '10000-01-01', '10000-01-01 00:00:00',
 '10000-01-01 00:00:00+00', '00:00:01', '00:00:01+00', '-1 year -2 mons +3 days -04:05:06', 'after 9999', 'e', 'e', 'e',
 '\x44', '00000000-0000-0000-0000-000000000011', '-1e-21', '-1e-21', '{10}', '{e}', '127.0.0.8'),
(16, 11, 11, 11, 1e100, 100.00, 1e15, 1e15, 1000000.00, false, '12345-06-07', '12345-06-07 08:09:10.111213',
 '12345-06-07 08:09:10.111213+00', '08:09:10.111213', '08:09:10.111213+00', '100 years', 'year 12345', 'f', 'f', 'f',
 '\x45', '00000000-0000-0000-0000-000000000012', '1e100', '1e100', '{11}', '{f}', '127.0.0.9'),
(17, 12, 12, 12, -1e-100, 0.10, 1e16, 1e16, 0.10, true, '0044-03-15 BC', '0044-03-15 12:00:00 BC',
 '0044-03-15 12:00:00+00 BC', '11:59:59', '11:59:59+00', '1 mon', 'ides of March BC', 'g', 'g', 'g', '\x46',
 '00000000-0000-0000-0000-000000000013', '-1e-100', '-1e-100', '{12}', '{g}', '127.0.0.10'),
(18, 13, 13, 13, 0.1, 0.30, 1e-5, 1e-5, 0.30, false, '1582-10-15', '1582-10-15 00:00:00', '1582-10-15 00:00:00+00',
 '13:00:00', '13:00:00+00', '-00:00:00.000001', 'Gregorian start', 'h', 'h', 'h', '\x47',
 '00000000-0000-0000-0000-000000000014', '0.1', '0.1', '{13}', '{h}', '127.0.0.11'),
(19, 14, 14, 14, 0.333333333333333333333333333333, 0.33, 0.33333334, 0.3333333333333333, 0.33, true, '1970-01-01',
 '1970-01-01 00:00:00', '1970-01-01 00:00:00+00', '00:59:59', '00:59:59+00', '1 day 23:00:00', 'Unix epoch', 'i', 'i', 'i',
 '\x48', '00000000-0000-0000-0000-000000000015', '0.3333333333333333', '0.3333333333333333', '{14}', '{i}', '127.0.0.12'),
(20, 15, 15, 15, 1e21, 21.00, 1e21, 1e21, 21.00, false, '2038-01-19', '2038-01-19 03:14:07', '2038-01-19 03:14:07+00',
 '03:14:07', '03:14:07+00', '2147483647 seconds', '32-bit end', 'j', 'j', 'j', '\x49',
 '00000000-0000-0000-0000-000000000016', '1e21', '1e21', '{15}', '{j}', '127.0.0.13'),
(21, 16, 16, 16, 5, 5.00, '-0', '-0', 5.00, true, '2024-12-31', '2024-12-31 23:59:59.9995', '2024-12-31 23:59:59.9995+00',
 '23:59:59.9995', '23:59:59.9995+00', '0.9995 seconds', 'half a millisecond before midnight', 'k', 'k', 'k', '\x4a',
 '00000000-0000-0000-0000-000000000017', '-0', '-0', '{16}', '{k}', '127.0.0.14');

-- Texts that every writer escapes in its own way.
INSERT INTO kinds (id, txt, vc, ch, memo) VALUES
(22, '  leading and trailing blanks  ', ' ', ' ', '   '),
(23, 'comma, semicolon; tab	pipe| colon: end', 'a,b', 'a;b', 'tab	memo'),
(24, 'double "quote" and single ''quote''', '"', '''', '""'),
(25, E'line feed\nsecond line', E'a\nb', E'\n', E'memo\nline two\nline three'),
(26, E'carriage return\r\nCR LF and lone\rCR', E'a\r\nb', E'\r', E'\r\n'),
(27, E'control \x01\x02\x03\x07\x08\x0b\x0c\x1b\x1f\x7f characters', E'\x01', E'\x1f', E'\x7f'),
(28, 'backslash \ and \\ double \n not a break', '\', '\\', 'C:\path\to\file'),
(29, '<b>markup</b> & &amp; &lt; > "attr" ''apos''', '<>', '&', '<![CDATA[x]]>'),
(30, 'TeX {braces} \textbf{x} % $ # _ ^ ~ & \\', '{}', '%$#', '_^~'),
(31, 'RTF {\rtf1} \par \u1234? \''e9', '\par', '{', '}'),
(32, 'Zoë naïve café Ærøskøbing Straße Œuvre ½ € £ ¥ ©', 'Zoë', 'é', 'Ærøskøbing'),
(33, 'Ελληνικά Русский текст Українська Български', 'Русский', 'Ж', 'Ελληνικά'),
(34, '日本語テキスト 中文 한국어 ｶﾀｶﾅ', '日本語', '漢', '中文 한국어'),
(35, 'עברית العربية mixed RTL שלום 123', 'עברית', 'ש', 'العربية'),
(36, 'emoji 😀 🎉 outside the BMP 𝄞 and combining é n̈ ZWJ 👩‍💻', '😀', '𝄞', '👩‍💻'),
(37, E'BOM \ufeff zero width \u200b line sep \u2028 para sep \u2029 nbsp \u00a0 end', E'\u00a0', E'\ufeff', E'\u2028'),
(38, '=SUM(A1:A2) +1 -1 @cmd', '=1+1', '-', '+'),
(39, '00123', '1e5', 'NULL', 'null'),
(40, 'TRUE', 'false', '0', '1.5');

INSERT INTO kinds
SELECT i,
       CASE WHEN i % 53 = 0 THEN NULL ELSE ((i * 37) % 65536 - 32768)::smallint END,
       CASE WHEN i % 59 = 0 THEN NULL ELSE ((i::bigint * 2654435761) % 4294967296 - 2147483648)::integer END,
       CASE WHEN i % 61 = 0 THEN NULL WHEN i % 7 = 0 THEN 9223372036854775807 - i
            ELSE i::bigint * 3037000493 * (CASE WHEN i % 2 = 0 THEN 1 ELSE -1 END) END,
       CASE WHEN i % 67 = 0 THEN NULL
            ELSE round(((i * 7919) % 1000003)::numeric / 1000 * (CASE WHEN i % 3 = 0 THEN -1 ELSE 1 END), i % 9)
                 * power(10::numeric, (i % 11) - 5) END,
       CASE WHEN i % 71 = 0 THEN NULL ELSE ((i::bigint * 12345) % 10000000)::numeric / 100 END,
       CASE WHEN i % 73 = 0 THEN NULL ELSE (i * 1.1)::real / 3 END,
       CASE WHEN i % 79 = 0 THEN NULL ELSE (i - 1300) / 7.0::float8 * power(10::float8, (i % 41) - 20) END,
       CASE WHEN i % 83 = 0 THEN NULL ELSE (((i * 131) % 1000000 - 500000)::numeric / 100)::money END,
       CASE i % 3 WHEN 0 THEN true WHEN 1 THEN false END,
       CASE WHEN i % 89 = 0 THEN NULL ELSE DATE '1900-01-01' + (i * 97) % 80000 END,
       CASE WHEN i % 97 = 0 THEN NULL
            ELSE TIMESTAMP '1970-01-01' + i * interval '7 days 3 hours 17 minutes 13 seconds'
                 + (i % 1000) * interval '1 millisecond' + (i % 7) * interval '1 microsecond' END,
       CASE WHEN i % 101 = 0 THEN NULL
            ELSE TIMESTAMPTZ '1999-12-31 23:00:00+00' + i * interval '11 days 13 hours 1 minute 1.5 seconds' END,
       CASE WHEN i % 103 = 0 THEN NULL
            ELSE TIME '00:00' + ((i * 3697) % 86400) * interval '1 second' + (i % 3) * interval '250 milliseconds' END,
       CASE WHEN i % 107 = 0 THEN NULL
            ELSE ((TIME '00:00' + ((i * 4099) % 86400) * interval '1 second')::text
                  || (ARRAY['+00', '-08', '+05:30', '+14', '-03:30'])[1 + i % 5])::timetz END,
       CASE WHEN i % 109 = 0 THEN NULL
            ELSE make_interval(i % 3, i % 13, 0, i % 40, i % 25, i % 60, (i % 61) + 0.5)
                 * (CASE WHEN i % 4 = 0 THEN -1 ELSE 1 END) END,
       CASE WHEN i % 113 = 0 THEN NULL
            ELSE (ARRAY['plain text', 'Zoë naïve café', 'Ελληνικά', 'Русский текст', '日本語テキスト', '한국어',
                        'עברית', 'العربية', 'emoji 😀', 'a,b;c', 'say "hi"', E'tab\there', E'line1\nline2',
                        E'cr\r\nlf', '<b>&amp;</b>', '{\}%$#_^~', 'it''s', 'back\slash', '',
                        'a rather longer text that needs more room than most columns give it, to wrap or be cut'])
                 [1 + i % 20] || ' ' || i END,
       'code-' || lpad(i::text, 5, '0'),
       chr(65 + i % 26) || chr(97 + i % 23),
       CASE WHEN i % 10 = 0 THEN repeat('memo ' || i || ' Zoë ', 30 + i % 50)
            WHEN i % 10 = 1 THEN NULL
            WHEN i % 10 = 2 THEN repeat('x', 250 + i % 10)
            ELSE 'short memo ' || i END,
       CASE WHEN i % 127 = 0 THEN NULL ELSE decode(substr(md5(i::text), 1, 2 * (1 + i % 16)), 'hex') END,
       CASE WHEN i % 131 = 0 THEN NULL ELSE md5('u' || i)::uuid END,
       CASE WHEN i % 137 = 0 THEN NULL
            ELSE json_build_object('id', i, 'name', 'n' || i, 'vals', json_build_array(i, i * 0.5, NULL, i % 2 = 0)) END,
       CASE WHEN i % 139 = 0 THEN NULL
            ELSE jsonb_build_object('id', i, 'tag', 'ü' || i, 'nested', jsonb_build_object('x', i % 7)) END,
       CASE WHEN i % 149 = 0 THEN NULL ELSE ARRAY[i, -i, NULL] END,
       CASE WHEN i % 151 = 0 THEN NULL ELSE ARRAY['a' || i, 'b,c', 'd"e', NULL] END,
       CASE WHEN i % 157 = 0 THEN NULL ELSE ('10.' || (i % 256) || '.' || (i / 256 % 256) || '.1')::inet END
FROM generate_series(41, 2600) AS i;

-- longs: few rows with large cells: texts around the 254-byte DBF character field, the 64 KiB pieces
-- of the writers, several memo blocks, multi-byte text across a piece boundary.
CREATE TABLE longs (
  id    integer PRIMARY KEY,
  label text,
  body  text,
  blob  bytea
);
INSERT INTO longs
SELECT n, 'length ' || n, repeat('abcdefghij', n / 10) || left('abcdefghij', n % 10),
       decode(repeat('00ff', n / 20), 'hex')
FROM unnest(ARRAY[0, 1, 253, 254, 255, 256, 511, 512, 513, 1023, 1024, 1025, 65535, 65536, 65537, 70000]) AS n;
INSERT INTO longs VALUES
(100001, 'multi-byte 150000', repeat('Zoë Ελληνικά 日本語 😀 ', 6000), NULL),
(100002, 'lines 5000', repeat(E'line of a long memo\r\n', 5000), NULL),
(100003, 'empty', '', ''),
(100004, 'null', NULL, NULL);

-- names: column names that the formats must turn into their own names (DBF's ten characters, SQL
-- identifiers, XML attributes), with values of several kinds.
CREATE TABLE names (
  "id" integer PRIMARY KEY,
  "Field With Spaces" text,
  "ÜmlautName" numeric(10,3),
  "customer_name_1" varchar(20),
  "customer_name_2" varchar(20),
  "select" boolean,
  "CamelCase" date,
  "a-b.c/d" timestamp,
  "12345" integer,
  "x" double precision,
  "quote""d" text
);
INSERT INTO names
SELECT i, 'value ' || i || CASE WHEN i % 5 = 0 THEN ' Ä' ELSE '' END, (i * 1.125)::numeric(10,3),
       'first ' || i, 'second ' || i, i % 2 = 0, DATE '2024-01-01' + i,
       TIMESTAMP '2024-01-01 08:00' + i * interval '1 hour 1 minute', i * 1000, i / 8.0,
       CASE WHEN i % 3 = 0 THEN NULL ELSE 'q' || i END
FROM generate_series(1, 300) AS i;

-- bcleap: the 29 February of years before Christ that the server counts as leap years (N BC is the
-- year 1 - N), as dates, time stamps with fractions and time stamps with time zone, beside one of
-- the years after Christ.
CREATE TABLE bcleap (
  id    integer PRIMARY KEY,
  d     date,
  ts    timestamp,
  tstz  timestamptz
);
INSERT INTO bcleap VALUES
(1, '0001-02-29 BC', '0001-02-29 00:00:00 BC', '0001-02-29 12:00:00+00 BC'),
(2, '0005-02-29 BC', '0005-02-29 00:00:00.5 BC', '0005-02-29 23:59:59.999999+00 BC'),
(3, '0401-02-29 BC', '0401-02-29 13:14:15.123456 BC', '0401-02-29 00:00:00+05:30 BC'),
(4, '4713-02-29 BC', '4713-02-29 23:59:59.999999 BC', '4713-02-29 00:00:00+00 BC'),
(5, '2024-02-29', '2024-02-29 06:07:08.9', '2024-02-29 06:07:08.9+00');

-- empty: a table without rows (the item reports an empty data set and writes nothing).
CREATE TABLE empty (id integer, label text);

-- scratch: the rows a query that writes leaves behind (such a query is not read through a cursor).
CREATE TABLE scratch (n integer);

-- many: more rows than one Excel sheet holds (65,536).
CREATE TABLE many (id integer PRIMARY KEY, label text, amount numeric(10,2));
INSERT INTO many SELECT i, 'row ' || i, (i % 10000) / 100.0 FROM generate_series(1, 70000) AS i;
