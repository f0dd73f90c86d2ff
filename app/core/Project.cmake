# Sources and tests of this area are added below.
