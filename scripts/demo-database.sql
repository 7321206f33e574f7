-- The MySQL side of the demonstration: a small shop's back office. Loaded by
-- scripts/demo-databases into a throwaway server.
CREATE DATABASE bramblecast_demo CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE bramblecast_demo;

CREATE TABLE suppliers (
  supplier_id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(60) NOT NULL,
  country CHAR(2) NOT NULL,
  phone VARCHAR(24),
  rating TINYINT,
  preferred BIT(1) NOT NULL DEFAULT b'0',
  since DATE
);

INSERT INTO suppliers (name, country, phone, rating, preferred, since) VALUES
  ('Alder & Birch Timber', 'GB', '+44 113 496 0101', 4, b'1', '2014-03-01'),
  ('Copperfield Tools', 'GB', '+44 117 496 0222', 5, b'1', '2012-09-17'),
  ('Deltaworks GmbH', 'DE', '+49 221 555 0134', 3, b'0', '2019-01-08'),
  ('Fjordline Outdoor AS', 'NO', '+47 55 55 01 23', 4, b'0', '2020-05-26'),
  ('Granit Cuisine S.A.', 'FR', '+33 4 72 55 01 90', NULL, b'0', '2021-11-30'),
  ('Harbour Paper Co.', 'IE', NULL, 2, b'0', '2016-07-04');

CREATE TABLE products (
  product_id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  sku CHAR(8) NOT NULL,
  name VARCHAR(80) NOT NULL,
  supplier_id INT UNSIGNED,
  unit_price DECIMAL(9,2) NOT NULL,
  weight_kg DOUBLE,
  stock SMALLINT NOT NULL DEFAULT 0,
  description TEXT,
  added_at DATETIME NOT NULL
);

INSERT INTO products (sku, name, supplier_id, unit_price, weight_kg, stock, description, added_at) VALUES
  ('WRK-1001', 'Claw hammer', 2, 18.99, 0.72, 140, 'Forged steel head, ash handle.', '2021-02-03 09:15:00'),
  ('WRK-1002', 'Spirit level 600 mm', 2, 24.50, 0.55, 85, NULL, '2021-02-03 09:16:30'),
  ('WRK-1003', 'Socket set, 40 pieces', 3, 59.00, 2.10, 32, 'Chrome vanadium, in a blow-moulded case.', '2022-06-12 14:02:10'),
  ('GDN-2001', 'Pruning shears', 1, 21.75, 0.31, 64, 'Bypass blades for live wood.', '2020-04-22 08:00:00'),
  ('GDN-2002', 'Oak planter, large', 1, 89.00, 14.80, 12, NULL, '2020-04-22 08:05:00'),
  ('OUT-3001', 'Head torch 300 lm', 4, 34.90, 0.09, 210, 'Rechargeable; red night light.', '2023-01-09 11:45:00'),
  ('OUT-3002', 'Camping stove', 4, 47.00, 0.86, 0, 'Sold out until the spring delivery.', '2023-01-09 11:47:20'),
  ('KIT-4001', 'Cast iron pan 28 cm', 5, 64.00, 3.20, 27, 'Pre-seasoned. Crème brûlée dish sold separately.', '2022-10-01 16:30:00'),
  ('KIT-4002', 'Chef''s knife 20 cm', 5, 79.50, 0.25, 18, NULL, '2022-10-01 16:31:00'),
  ('OFF-5001', 'Notebook A5, dotted', 6, 6.20, 0.28, 500, NULL, '2019-08-15 10:00:00');

CREATE TABLE customers (
  customer_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  company VARCHAR(60) NOT NULL,
  contact VARCHAR(40),
  email VARCHAR(80),
  city VARCHAR(30),
  country CHAR(2),
  credit_limit DECIMAL(10,2),
  created TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP
);

INSERT INTO customers (company, contact, email, city, country, credit_limit, created)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
SELECT CONCAT(ELT(1 + i % 8, 'Linden', 'Meadow', 'Northgate', 'Oakley', 'Pinewood', 'Rowan', 'Saltmarsh', 'Thistle'),
              ' ', ELT(1 + i % 5, 'Trading', 'Supplies', 'Foods', 'Design', 'Hardware'),
              ' ', ELT(1 + i % 3, 'Ltd', 'GmbH', 'B.V.')),
       CONCAT(ELT(1 + i % 7, 'Amira', 'Ben', 'Chloé', 'Erik', 'Hana', 'Jonas', 'Rosa'), ' ',
              ELT(1 + i % 6, 'Brennan', 'Dubois', 'Fischer', 'Jansen', 'Müller', 'Walsh')),
       IF(i % 9 = 0, NULL, CONCAT('orders', i, '@example.com')),
       ELT(1 + i % 6, 'Leeds', 'Lyon', 'Köln', 'Utrecht', 'Porto', 'Austin'),
       ELT(1 + i % 6, 'GB', 'FR', 'DE', 'NL', 'PT', 'US'),
       (i % 7 + 1) * 2500.00,
       TIMESTAMP('2021-01-01 09:00:00') + INTERVAL (i * 17) DAY + INTERVAL (i * 37) MINUTE
FROM n;

CREATE TABLE invoices (
  invoice_id BIGINT NOT NULL PRIMARY KEY,
  customer_id INT NOT NULL,
  issued DATE NOT NULL,
  due DATE,
  amount DECIMAL(12,2) NOT NULL,
  paid_at DATETIME,
  status ENUM('open', 'paid', 'overdue', 'void') NOT NULL
);

INSERT INTO invoices
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)
SELECT 2023000 + i,
       1 + (i * 7) % 40,
       DATE('2023-01-02') + INTERVAL (i * 3) DAY,
       DATE('2023-01-02') + INTERVAL (i * 3 + 30) DAY,
       ROUND(20 + (i * 7919 % 4000) / 3.7, 2),
       IF(i % 4 = 0, NULL, TIMESTAMP('2023-01-02 10:00:00') + INTERVAL (i * 3 + 12) DAY + INTERVAL i HOUR),
       IF(i % 4 = 0, IF(i % 8 = 0, 'overdue', 'open'), IF(i % 31 = 0, 'void', 'paid'))
FROM n;

CREATE TABLE stock_moves (
  move_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  product_id INT UNSIGNED NOT NULL,
  moved_on DATE NOT NULL,
  moved_at TIME NOT NULL,
  quantity INT NOT NULL,
  unit_cost FLOAT,
  note VARCHAR(120)
);

INSERT INTO stock_moves (product_id, moved_on, moved_at, quantity, unit_cost, note)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80)
SELECT 1 + i % 10,
       DATE('2024-01-03') + INTERVAL (i * 2) DAY,
       MAKETIME(7 + i % 11, (i * 13) % 60, (i * 29) % 60),
       IF(i % 3 = 0, -(i % 9 + 1), i % 25 + 5),
       IF(i % 3 = 0, NULL, 2.5 + (i % 40) * 1.25),
       IF(i % 3 = 0, 'Shipped to a customer', IF(i % 10 = 1, 'Delivery from the supplier, checked', NULL))
FROM n;

-- Large enough that sending it takes a few seconds: the progress bar says how far.
CREATE TABLE shipments (
  shipment_id INT NOT NULL PRIMARY KEY,
  invoice_id INT NOT NULL,
  shipped_on DATE NOT NULL,
  carrier VARCHAR(40) NOT NULL,
  parcels SMALLINT NOT NULL,
  weight_kg DECIMAL(8,2)
);

INSERT INTO shipments
SELECT seq,
       1 + seq % 120,
       DATE('2024-01-02') + INTERVAL (seq % 700) DAY,
       ELT(1 + seq % 4, 'Parcel Post', 'Northern Freight', 'Courier Express', 'Collected'),
       1 + seq % 6,
       IF(seq % 9 = 0, NULL, 0.5 + (seq % 300) * 0.75)
FROM seq_1_to_150000;
