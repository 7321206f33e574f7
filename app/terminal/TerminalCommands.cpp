/*
 * RunTerminalCommand picks the verb from the second argument and hands the arguments to List,
 * Send, Delete or Rename, or to Overall for the help, the version and unknown words. Each verb
 * builds a VerbRun, which joins the common options to the verb's own and ends the run on a usage
 * error or a help request. The verb then resolves the login details from the remembered settings
 * and the command line, opens each side it needs as a NameList, selects the named tables and runs
 * the catalogue action through a TerminalFront. The action's outcome and the front's failure count
 * pick the exit status.
 */
#include "app/terminal/TerminalCommands.h"

#include "app/terminal/NameList.h"
#include "app/terminal/TerminalFront.h"
#include "app/terminal/TerminalLogin.h"
#include "catalogue/SendCommand.h"
#include "catalogue/TableCommands.h"
#include "catalogue/TableListing.h"
#include "catalogue/UnfinishedTables.h"
#include "connections/access/DataAccess.h"
#include "connections/access/SettingsStore.h"
#include "transfer/CountedText.h"
#include "transfer/TransferDirection.h"
#include "transfer/UnfinishedCopy.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>
#include <unistd.h>

namespace bramblecast {

namespace {

const QString kVerbSummary = QStringLiteral(
    "Without a verb the setup window opens. The verbs work on the login details the setup window remembers, "
    "without a window:\n"
    "  list mysql|firebird                  the table names, one a line\n"
    "  send --to firebird|mysql TABLE...    sends the tables (--all: every table) to the other database\n"
    "  delete mysql|firebird TABLE...       drops the tables\n"
    "  rename mysql|firebird OLD NEW        renames a table\n"
    "\"bramblecast VERB --help\" describes a verb and its options.");

const QString kPasswordsText = QStringLiteral(
    "Passwords are never given on the command line: they come from BRAMBLECAST_MYSQL_PASSWORD and "
    "BRAMBLECAST_FIREBIRD_PASSWORD, else the remembered ones, else they are asked for when stdin is a terminal.\n"
    "Exit status: 0 when every table was a plain copy, 1 when something was refused, widened, cut short or not "
    "carried, 2 for a usage error or a database that does not open.");

// Each piece is flushed at once, so lines sent to stdout and stderr come out in the order they
// were written.
void Write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Whether the settings hold the key at all, an empty value included.
bool IsKept(const SettingsStore& settings, const QString& key)
{
    // GetSetting gives the fallback only for a missing key, so a stored empty password still
    // counts as kept; a stored value equal to the sentinel would read as absent.
    const QString absent = QStringLiteral("\u0001absent");
    return settings.GetSetting(key, absent) != absent;
}

// Every stderr line carries the program's name in front and ends in a newline.
void Say(std::FILE* err, const QString& line) { Write(err, QStringLiteral("bramblecast: ") + line + u'\n'); }

// The options every verb takes: where the databases are, and how much is written.
struct CommonOptions {
    // Each of these options takes a value; the third argument is the name the help shows for that
    // value.
    QCommandLineOption mySqlHost{QStringLiteral("mysql-host"), QStringLiteral("The MySQL server."),
                                 QStringLiteral("host")};
    QCommandLineOption mySqlPort{QStringLiteral("mysql-port"), QStringLiteral("The MySQL server's port."),
                                 QStringLiteral("port")};
    QCommandLineOption mySqlUser{QStringLiteral("mysql-user"), QStringLiteral("The MySQL user."),
                                 QStringLiteral("user")};
    QCommandLineOption mySqlDatabase{QStringLiteral("mysql-database"), QStringLiteral("The MySQL database."),
                                     QStringLiteral("name")};
    QCommandLineOption firebirdDatabase{QStringLiteral("firebird-database"),
                                        QStringLiteral("The Firebird/InterBase database: a file, or host:/path/file "
                                                       "on a server."),
                                        QStringLiteral("path")};
    QCommandLineOption firebirdUser{QStringLiteral("firebird-user"), QStringLiteral("The Firebird user."),
                                    QStringLiteral("user")};
    // The one common option without a value; besides dropping notices it turns off the progress
    // line, see Front.
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("Writes only the failures.")};

    void AddTo(QCommandLineParser& parser) const
    {
        parser.addOptions({mySqlHost, mySqlPort, mySqlUser, mySqlDatabase, firebirdDatabase, firebirdUser, quiet});
    }

    LoginOverrides Overrides(const QCommandLineParser& parser) const
    {
        // An option not given yields nullopt, leaving TerminalLogin to use the remembered value;
        // one given with an empty value is passed on as an empty string.
        const auto given = [&parser](const QCommandLineOption& option) -> std::optional<std::string> {
            if (!parser.isSet(option))
                return std::nullopt;
            return parser.value(option).toStdString();
        };
        // The values go in by position: MySQL host, port, user and database, then the Firebird
        // database and user.
        return {given(mySqlHost),        given(mySqlPort),       given(mySqlUser),
                given(mySqlDatabase),    given(firebirdDatabase), given(firebirdUser)};
    }
};

// One verb's command line: its parser, and what the run writes to.
class VerbRun {
public:
    VerbRun(const QString& verb, const QString& description, const QString& arguments, std::FILE* out,
            std::FILE* err)
        : verb_(verb), out_(out), err_(err)
    {
        // Each verb's --help ends with the rules for passwords and exit statuses.
        parser_.setApplicationDescription(description + u'\n' + kPasswordsText);
        // The verb is declared as the first positional argument, so the usage line shows it with
        // its arguments, such as "rename mysql|firebird OLD NEW".
        parser_.addPositionalArgument(verb, QString(), verb + u' ' + arguments);
        parser_.addHelpOption();
        common_.AddTo(parser_);
    }

    QCommandLineParser& Parser() { return parser_; }

    // False when the run ends here: a usage error, or the help asked for (`status`).
    bool Parse(const QStringList& arguments, int& status)
    {
        // An option the verb does not declare, such as --all given to list, fails here.
        if (!parser_.parse(arguments)) {
            status = UsageError(parser_.errorText());
            return false;
        }
        // Looks up --help-all by name as well as the help option itself.
        if (parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all"))) {
            Write(out_, parser_.helpText());
            status = kExitDone;
            return false;
        }
        // The verb itself comes first.
        positional_ = parser_.positionalArguments().mid(1);
        return true;
    }

    const QStringList& Positional() const { return positional_; }
    bool Quiet() const { return parser_.isSet(common_.quiet); }

    // Writes the reason and a pointer to the verb's help, and gives kExitUsage for the caller to
    // return.
    int UsageError(const QString& text)
    {
        Say(err_, text);
        Say(err_, QStringLiteral("\"bramblecast %1 --help\" says how it is used").arg(verb_));
        return kExitUsage;
    }

    // The engine a "mysql" or "firebird" argument names.
    std::optional<Engine> EngineNamed(const QString& word) const
    {
        // Only the exact lowercase words match; "MySQL" names no engine and ends in a usage error.
        if (word == u"mysql")
            return Engine::MySQL;
        if (word == u"firebird")
            return Engine::Firebird;
        return std::nullopt;
    }

    LoginDetails Login(bool mysql, bool firebird) const
    {
        const SettingsStore settings;
        // The remembered details travel with whether each password key is stored at all, an empty
        // one included.
        RememberedLogin remembered{RememberedLoginDetails(settings), IsKept(settings, kMyPasswordKey),
                                   IsKept(settings, kFirebirdPasswordKey)};
        // The two flags say which sides' details are needed; AskPasswordOnTerminal is handed over
        // for a password that has to be asked for.
        return TerminalLogin(remembered, common_.Overrides(parser_), mysql, firebird, AskPasswordOnTerminal);
    }

    // The tables of one side, which also shows that its database opens; nothing, with
    // the engine's reason on stderr, when it does not.
    std::optional<NameList> Tables(Engine engine, const LoginDetails& login) const
    {
        try {
            // Listing the names is the first use of the connection, so it doubles as the check
            // that the database opens.
            return NameList(engine == Engine::MySQL ? MySqlTableNames(login) : FirebirdTableNames(login));
        } catch (const DataAccessError& failure) {
            // simplified() folds the engine's message, line breaks and all, onto the one stderr
            // line.
            Say(err_, QStringLiteral("the %1 database does not open: %2")
                          .arg(engine == Engine::MySQL ? QStringLiteral("MySQL") : QStringLiteral("Firebird"),
                               QString::fromUtf8(failure.what()).simplified()));
            return std::nullopt;
        }
    }

    // Selects the tables named; false, with each name it does not hold on stderr, when
    // the list lacks any of them.
    bool SelectNamed(NameList& list, const QStringList& names, Engine engine) const
    {
        // Every missing name is reported before giving up, so one run shows all the misspelt
        // tables. Asking for "a" and "b" where only "a" exists selects "a", writes "b: there is no
        // such table in the MySQL database" and gives false.
        const QStringList missing = list.Select(names);
        for (const QString& name : missing)
            Say(err_, QStringLiteral("%1: there is no such table in the %2 database")
                          .arg(name, engine == Engine::MySQL ? QStringLiteral("MySQL") : QStringLiteral("Firebird")));
        return missing.isEmpty();
    }

    // The login details and tables of the one side a delete or a rename works on,
    // with the tables `named` selected; nothing when the run ends here.
    std::optional<NameList> OneSide(Engine engine, const QStringList& named, LoginDetails& login) const
    {
        // Only the details of the side worked on are asked for.
        login = Login(engine == Engine::MySQL, engine == Engine::Firebird);
        std::optional<NameList> tables = Tables(engine, login);
        // A database that does not open and a name it lacks both end the run here; the callers
        // turn either into kExitUsage.
        if (!tables || !SelectNamed(*tables, named, engine))
            return std::nullopt;
        return tables;
    }

    TerminalFront Front(const LoginDetails& login) const
    {
        // The progress line is drawn only when stderr is a terminal, so a redirected stderr gets
        // whole lines only.
        return TerminalFront(login, out_, err_, ::isatty(::fileno(err_)) == 1, Quiet());
    }

    std::FILE* Out() const { return out_; }

private:
    QString verb_;
    std::FILE* out_;
    std::FILE* err_;
    QCommandLineParser parser_;
    CommonOptions common_;
    QStringList positional_;
};

int List(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    VerbRun run(QStringLiteral("list"), QStringLiteral("Writes the table names of one database, one a line, "
                                                       "in the order the window's lists show them."),
                QStringLiteral("mysql|firebird"), out, err);
    // Stays kExitDone when Parse ends the run on the help; Parse overwrites it on a usage error.
    int status = kExitDone;
    if (!run.Parse(arguments, status))
        return status;
    // Anything but exactly one word, or a word that names no engine, leaves no engine and so a
    // usage error.
    const std::optional<Engine> engine = run.Positional().size() == 1 ? run.EngineNamed(run.Positional()[0])
                                                                      : std::nullopt;
    if (!engine)
        return run.UsageError(QStringLiteral("list takes one word: mysql or firebird"));
    const LoginDetails login = run.Login(*engine == Engine::MySQL, *engine == Engine::Firebird);
    const std::optional<NameList> tables = run.Tables(*engine, login);
    // Tables has already written why on stderr.
    if (!tables)
        return kExitUsage;
    // The names alone go to stdout, one a line, so a script can read them while the notes go to
    // stderr.
    for (const QString& name : tables->Names())
        Write(out, name + u'\n');
    // The names stay as they are; what is not whole is said beside them.
    try {
        // A failure to find the unfinished copies is dropped: the names are written by then, and
        // the status stays kExitDone, as it does when unfinished tables are reported.
        for (const UnfinishedTable& table : UnfinishedTablesOf(*engine, login))
            Say(err, QStringLiteral("%1: not whole: a copy that did not complete left it with %2; delete it or send "
                                    "its table again")
                         .arg(QString::fromStdString(table.name),
                              QString::fromStdString(Counted(table.rows, "row", "rows"))));
    } catch (const DataAccessError&) {
    }
    return kExitDone;
}

int Send(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    VerbRun run(QStringLiteral("send"),
                QStringLiteral("Sends tables to the other database as \"Send Table/s\" does: each is made there "
                               "with its rows and its structure, from the last in the list's order to the first. "
                               "A table the other database has already is an error for that table, unless "
                               "--overwrite or --skip-existing says what to do; the others go on. At the end the "
                               "closing notice says what was not a plain copy."),
                QStringLiteral("--to firebird|mysql TABLE... [--all] [--overwrite|--skip-existing]"), out, err);
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("The database the tables go to."),
                                QStringLiteral("firebird|mysql"));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Sends every table."));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"),
                                       QStringLiteral("Replaces a table the other database has already."));
    const QCommandLineOption skipExisting(QStringLiteral("skip-existing"),
                                          QStringLiteral("Leaves a table the other database has already, and does "
                                                         "not send it."));
    // The verb's own options join the common ones before Parse, so they are known when the command
    // line is checked.
    run.Parser().addOptions({to, all, overwrite, skipExisting});
    int status = kExitDone;
    if (!run.Parse(arguments, status))
        return status;
    const QCommandLineParser& parser = run.Parser();
    // Without --to the value is empty, which names no engine.
    const std::optional<Engine> target = run.EngineNamed(parser.value(to));
    if (!target)
        return run.UsageError(QStringLiteral("send needs --to firebird or --to mysql"));
    if (run.Positional().isEmpty() && !parser.isSet(all))
        return run.UsageError(QStringLiteral("send needs the tables to send, or --all"));
    if (parser.isSet(overwrite) && parser.isSet(skipExisting))
        return run.UsageError(QStringLiteral("--overwrite and --skip-existing do not go together"));

    // The source is the engine --to does not name.
    const Engine source = *target == Engine::MySQL ? Engine::Firebird : Engine::MySQL;
    // A send reads one database and writes the other, so both sides' details are resolved.
    const LoginDetails login = run.Login(true, true);
    // Both databases open before any table is sent.
    std::optional<NameList> sourceTables = run.Tables(source, login);
    std::optional<NameList> targetTables = run.Tables(*target, login);
    if (!sourceTables || !targetTables)
        return kExitUsage;
    // Named tables are checked even with --all, so "--all foo" fails when the source has no table
    // foo.
    if (!run.SelectNamed(*sourceTables, run.Positional(), source))
        return kExitUsage;
    if (parser.isSet(all))
        sourceTables->SelectAll();
    // Nothing to send, for example --all on an empty source database, is a plain success with no
    // progress and no notice.
    if (sourceTables->SelectedCount() == 0)
        return kExitDone;

    TerminalFront front = run.Front(login);
    // Interrupts are caught only from here, once the arguments and both databases have passed
    // their checks.
    TerminalFront::CatchInterrupts();
    // Without either option AskYesNo counts a table the target has already as a failure and skips
    // it; these give that question a fixed answer instead.
    if (parser.isSet(overwrite))
        front.AnswerOverwrite(QuestionAnswer::Yes);
    else if (parser.isSet(skipExisting))
        front.AnswerOverwrite(QuestionAnswer::No);
    // The direction picks the transfer type and its step table; the source list goes first and the
    // target list second in both cases.
    const SendOutcome outcome =
        *target == Engine::Firebird
            ? SendSelectedTables<ToFirebird>(front, *sourceTables, *targetTables, kToFirebirdSteps)
            : SendSelectedTables<ToMySql>(front, *sourceTables, *targetTables, kToMySqlSteps);
    // Status 0 needs all three: a plain outcome, no failures counted by the send, and none counted
    // by the front.
    return outcome.plain && outcome.failures == 0 && front.Failures() == 0 ? kExitDone : kExitRemarks;
}

int Delete(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    VerbRun run(QStringLiteral("delete"),
                QStringLiteral("Drops tables as \"Delete Table/s\" does, in an order their foreign keys allow; a "
                               "table that a table not named refers to is kept, and said so."),
                QStringLiteral("mysql|firebird TABLE..."), out, err);
    int status = kExitDone;
    if (!run.Parse(arguments, status))
        return status;
    const QStringList& words = run.Positional();
    const std::optional<Engine> engine = words.isEmpty() ? std::nullopt : run.EngineNamed(words[0]);
    // The engine word and at least one table are needed; "delete mysql" alone is a usage error.
    if (!engine || words.size() < 2)
        return run.UsageError(QStringLiteral("delete takes mysql or firebird, then the tables"));
    const bool mysql = *engine == Engine::MySQL;
    const QStringList named = words.mid(1);
    LoginDetails login;
    // OneSide fills login as well as giving the tables.
    std::optional<NameList> tables = run.OneSide(*engine, named, login);
    if (!tables)
        return kExitUsage;

    TerminalFront front = run.Front(login);
    // Every message the delete shows counts as a failure, which moves the status to 1.
    front.MessagesAreRefusals(true);
    // The reports name the window's buttons, as the window's would.
    DeleteSelectedTables(front, *tables, *engine, mysql ? u"PushButton1_Click" : u"PushButton5_Click");
    bool allGone = true;
    // A table counts as gone when the list no longer shows it after the delete; with "delete mysql
    // a b" where another table refers to b, b stays listed and the run ends with kExitRemarks.
    for (const QString& name : named)
        allGone = allGone && !tables->Shows(name);
    return allGone && front.Failures() == 0 ? kExitDone : kExitRemarks;
}

int Rename(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    VerbRun run(QStringLiteral("rename"),
                QStringLiteral("Renames a table as \"Rename Table\" does; a Firebird table is made anew under the "
                               "new name, with its rows, keys and the keys that refer to it."),
                QStringLiteral("mysql|firebird OLD NEW"), out, err);
    int status = kExitDone;
    if (!run.Parse(arguments, status))
        return status;
    const QStringList& words = run.Positional();
    const std::optional<Engine> engine = words.size() == 3 ? run.EngineNamed(words[0]) : std::nullopt;
    // words[2] is read only when there are three words: otherwise engine is empty and the test
    // stops before it.
    if (!engine || words[2].isEmpty())
        return run.UsageError(QStringLiteral("rename takes mysql or firebird, the table and its new name"));
    const bool mysql = *engine == Engine::MySQL;
    LoginDetails login;
    // Only the old name has to exist; OneSide selects it so the rename works on it.
    std::optional<NameList> tables = run.OneSide(*engine, {words[1]}, login);
    if (!tables)
        return kExitUsage;

    TerminalFront front = run.Front(login);
    front.MessagesAreRefusals(true);
    front.SetTable(words[1]);
    front.AnswerNewName(words[2]);
    if (mysql)
        RenameSelectedMySqlTable(front, *tables);
    else
        RenameSelectedFirebirdTable(front, *tables);
    // Renamed means the new name is listed and the old one is gone; renaming a table to its own
    // name only needs it listed.
    const bool renamed = tables->Shows(words[2]) && (words[1] == words[2] || !tables->Shows(words[1]));
    return renamed && front.Failures() == 0 ? kExitDone : kExitRemarks;
}

// Reached for words that are no verb and for the help or version asked without one; it never runs
// a verb.
int Overall(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Moves tables between MySQL and Firebird/InterBase.\n") +
                                     kVerbSummary + u'\n' + kPasswordsText);
    parser.addPositionalArgument(QStringLiteral("verb"), QStringLiteral("list, send, delete or rename."),
                                 QStringLiteral("[verb]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Declared so the help lists it and the parse accepts it; main takes --check-files before any
    // verb is looked at.
    parser.addOption({QStringLiteral("check-files"),
                      QStringLiteral("Says where the program looks for its files and whether it finds and reads "
                                     "each of them.")});
    if (!parser.parse(arguments)) {
        Say(err, parser.errorText());
        return kExitUsage;
    }
    // The version is tested before the help, so "--version --help" writes the version.
    if (parser.isSet(version)) {
        Write(out, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return kExitDone;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        Write(out, parser.helpText());
        return kExitDone;
    }
    // Every parse that asks for neither ends here; "bramblecast lst" says unknown verb "lst".
    Say(err, QStringLiteral("unknown verb \"%1\"; \"bramblecast --help\" lists the verbs")
                 .arg(parser.positionalArguments().value(0)));
    return kExitUsage;
}

}  // namespace

bool IsTerminalCommand(int argc, char** argv)
{
    if (argc < 2)
        return false;
    // The window takes no word of its own, only Qt's options: any word is a verb, and
    // one that is none is a usage error rather than a window.
    const QString first = QString::fromLocal8Bit(argv[1]);
    // "bramblecast list" and "bramblecast --version" run without a display, while "bramblecast
    // -style fusion" and "--check-files" give false here; main tests --check-files on its own.
    return !first.startsWith(u'-') || first == u"--help" || first == u"-h" || first == u"--help-all" ||
           first == u"--version" || first == u"-v";
}

int RunTerminalCommand(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    // A missing second argument gives an empty verb, which falls through to Overall.
    const QString verb = arguments.value(1);
    if (verb == u"list")
        return List(arguments, out, err);
    if (verb == u"send")
        return Send(arguments, out, err);
    if (verb == u"delete")
        return Delete(arguments, out, err);
    if (verb == u"rename")
        return Rename(arguments, out, err);
    return Overall(arguments, out, err);
}

}  // namespace bramblecast
