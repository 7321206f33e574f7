#pragma once

// The sample database that "Load Sample/Example Database" fills in.

#include <QString>

namespace bramblecast {

// The sample database that the build puts beside the program (the path is taken
// after the program's folder), and its login.
inline const QString kSampleDatabase = QStringLiteral("/Samples/sample.fdb");
inline const QString kSampleUser = QStringLiteral("SYSDBA");
inline const QString kSamplePassword = QStringLiteral("quillfern");

// The sample beside the program when this user may write it, as in a build folder.
// The embedded engine opens a database for writing and refuses a file it may only
// read, so when the program is installed for all users the sample is copied into
// the user's own data folder on first use and that copy is filled in from then on;
// what the user sends into it stays there. When there is no sample beside the
// program, or no copy can be made, the path beside the program is given, for the
// connection test to report.
QString SampleDatabaseForThisUser(const QString& programFolder);

}  // namespace bramblecast
