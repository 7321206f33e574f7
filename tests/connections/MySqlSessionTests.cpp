// Integration tests of the MySQL side of the data-access layer against the test MariaDB server.
