-- The demo database: a shop with customers, products and orders, and a view over them.
-- Every common column type, NULLs, non-ASCII text and a few thousand rows, all generated
-- deterministically.

CREATE TABLE customers (
  id         integer PRIMARY KEY,
  name       varchar(60) NOT NULL,
  city       text,
  country    char(2),
  email      varchar(80),
  vip        boolean,
  credit     numeric(12,2),
  balance    money,
  signed_up  date,
  last_seen  timestamptz,
  uid        uuid
);

INSERT INTO customers
SELECT i,
       (ARRAY['Zoë Ünlü', 'Jörg Müller', 'Ólafur Þórsson', 'Ελένη Παπαδοπούλου', 'Иван Петров',
              '山田 太郎', 'O''Brien, "Pat"', 'Ana Peña', 'Łukasz Żółć', 'Chloé Dubois'])[1 + i % 10]
         || ' #' || i,
       CASE WHEN i % 13 = 0 THEN NULL
            ELSE (ARRAY['København', 'São Paulo', 'Zürich', 'Kraków', 'Reykjavík', 'Αθήνα', 'Москва',
                        '東京', 'Dublin', 'Córdoba'])[1 + i % 10] END,
       (ARRAY['DK', 'BR', 'CH', 'PL', 'IS', 'GR', 'RU', 'JP', 'IE', 'ES'])[1 + i % 10],
       CASE WHEN i % 7 = 0 THEN NULL ELSE 'customer' || i || '@example.org' END,
       CASE WHEN i % 11 = 0 THEN NULL ELSE i % 3 = 0 END,
       CASE WHEN i % 17 = 0 THEN NULL ELSE round((i * 37.13) % 10000, 2) END,
       ((i * 7.5) % 500 - 100)::numeric::money,
       DATE '2015-01-01' + (i * 3) % 3000,
       TIMESTAMPTZ '2024-01-01 00:00:00+00' + (i * interval '97 minutes 13.25 seconds'),
       md5('customer' || i)::uuid
FROM generate_series(1, 400) AS i;

CREATE TABLE products (
  id          integer PRIMARY KEY,
  name        text NOT NULL,
  price       numeric(10,2) NOT NULL,
  weight_kg   real,
  rating      double precision,
  in_stock    smallint,
  released    date,
  restock_at  time,
  tags        text[],
  attributes  jsonb,
  notes       text
);

INSERT INTO products
SELECT i,
       (ARRAY['Kaffeemühle', 'Crème brûlée torch', 'Smørrebrød board', 'Tea set 茶', 'Łódź lamp',
              'Ψ mug', 'Piñata', 'Fjällräven bag', 'Café table', 'Naïve poster'])[1 + i % 10] || ' ' || i,
       round(((i * 13.7) % 250 + 0.99)::numeric, 2),
       CASE WHEN i % 9 = 0 THEN NULL ELSE ((i * 0.37) % 20)::real END,
       CASE WHEN i % 8 = 0 THEN NULL ELSE ((i * 7) % 50) / 10.0 END,
       ((i * 17) % 300)::smallint,
       DATE '2020-03-01' + (i * 11) % 1500,
       TIME '06:00' + (i % 48) * interval '15 minutes',
       ARRAY['demo', 'tag' || (i % 5)],
       jsonb_build_object('colour', (ARRAY['red', 'grün', 'bleu'])[1 + i % 3], 'size', i % 4),
       CASE WHEN i % 4 = 0 THEN NULL WHEN i % 4 = 1 THEN '' ELSE 'Line one' || E'\n' || 'line «two»' END
FROM generate_series(1, 120) AS i;

CREATE TABLE orders (
  id           bigint PRIMARY KEY,
  customer_id  integer NOT NULL REFERENCES customers,
  product_id   integer NOT NULL REFERENCES products,
  quantity     smallint NOT NULL,
  ordered_at   timestamp NOT NULL,
  shipped_on   date,
  discount     double precision,
  paid         boolean NOT NULL,
  channel      varchar(10),
  client_ip    inet,
  delivery     interval
);

INSERT INTO orders
SELECT i,
       1 + (i * 7) % 400,
       1 + (i * 13) % 120,
       (1 + i % 9)::smallint,
       TIMESTAMP '2024-01-01 08:00:00' + i * interval '47 minutes 11.123456 seconds',
       CASE WHEN i % 10 = 0 THEN NULL ELSE DATE '2024-01-02' + i / 30 END,
       CASE WHEN i % 5 = 0 THEN NULL ELSE ((i * 3) % 25) / 100.0 END,
       i % 6 <> 0,
       (ARRAY['web', 'shop', 'phone', NULL])[1 + i % 4],
       ('10.' || (i % 256) || '.' || (i * 7 % 256) || '.1')::inet,
       CASE WHEN i % 10 = 0 THEN NULL ELSE (i % 96) * interval '1 hour' END
FROM generate_series(1, 5000) AS i;

CREATE VIEW order_lines AS
SELECT o.id AS order_id, o.ordered_at, c.name AS customer, c.city, p.name AS product,
       o.quantity, p.price, round(o.quantity * p.price * (1 - coalesce(o.discount, 0))::numeric, 2) AS total,
       o.paid
FROM orders o
JOIN customers c ON c.id = o.customer_id
JOIN products p ON p.id = o.product_id;
