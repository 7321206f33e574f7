// Integration tests of the Firebird side of the data-access layer against real database files.
