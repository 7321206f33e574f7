// Makes the sample Firebird database that "Load Sample/Example Database" points at: a
// small shop with customers, products, orders and order lines, a few hundred rows in
// the common column types. Run by the build: bc_make_sample_database <file>.
// The rows are drawn from a fixed seed, so every build makes the same database.
#include "connections/access/ConnectionString.h"
#include "connections/access/DataAccess.h"
#include "connections/setup/SampleDatabase.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using bramblecast::Command;
using bramblecast::Connection;
using bramblecast::Variant;

// The login the setup window fills in for the sample.
const std::string kSampleUser = bramblecast::kSampleUser.toStdString();
const std::string kSamplePassword = bramblecast::kSamplePassword.toStdString();

// Executed in this order before any row goes in. The INSERT statements below list no columns, so
// each value list must follow the column order written here.
const char* const kTables[] = {
    R"(CREATE TABLE CUSTOMERS (
         CUSTOMER_ID INTEGER NOT NULL PRIMARY KEY,
         COMPANY VARCHAR(60) NOT NULL,
         CONTACT_NAME VARCHAR(40),
         EMAIL VARCHAR(80),
         CITY VARCHAR(30),
         COUNTRY CHAR(2),
         CREDIT_LIMIT NUMERIC(10,2),
         CREATED_AT TIMESTAMP,
         ACTIVE BOOLEAN,
         NOTES BLOB SUB_TYPE TEXT))",
    R"(CREATE TABLE PRODUCTS (
         PRODUCT_ID INTEGER NOT NULL PRIMARY KEY,
         SKU CHAR(8) NOT NULL,
         NAME VARCHAR(60) NOT NULL,
         CATEGORY VARCHAR(20),
         UNIT_PRICE NUMERIC(9,2),
         WEIGHT_KG DOUBLE PRECISION,
         STOCK SMALLINT,
         RATING FLOAT,
         DISCONTINUED BOOLEAN,
         ADDED_ON DATE))",
    R"(CREATE TABLE ORDERS (
         ORDER_ID BIGINT NOT NULL PRIMARY KEY,
         CUSTOMER_ID INTEGER NOT NULL,
         ORDER_DATE DATE NOT NULL,
         ORDER_TIME TIME,
         STATUS VARCHAR(12),
         TOTAL DECIMAL(12,2),
         SHIPPED_AT TIMESTAMP,
         COMMENTS VARCHAR(200)))",
    R"(CREATE TABLE ORDER_LINES (
         ORDER_ID BIGINT NOT NULL,
         LINE_NO SMALLINT NOT NULL,
         PRODUCT_ID INTEGER NOT NULL,
         QUANTITY INTEGER NOT NULL,
         UNIT_PRICE NUMERIC(9,2),
         DISCOUNT NUMERIC(4,2),
         PRIMARY KEY (ORDER_ID, LINE_NO)))",
};

// A city paired with the two-letter code stored in CUSTOMERS.COUNTRY, which is CHAR(2).
struct City {
    const char* name;
    const char* country;
};

const City kCities[] = {
    {"Leeds", "GB"},   {"Bristol", "GB"},   {"Dublin", "IE"},    {"Lyon", "FR"},     {"Nantes", "FR"},
    {"Köln", "DE"},    {"Hamburg", "DE"},   {"Utrecht", "NL"},   {"Gent", "BE"},     {"Porto", "PT"},
    {"Malmö", "SE"},   {"Bergen", "NO"},    {"Toronto", "CA"},   {"Portland", "US"}, {"Austin", "US"},
};
const char* const kCompanyWords[] = {"Alder",  "Birch",   "Copper", "Delta",  "Elm",    "Fjord",  "Granite",
                                     "Harbour", "Iris",   "Juniper", "Kestrel", "Linden", "Meadow", "Northgate",
                                     "Oakley", "Pinewood", "Quarry", "Rowan",  "Saltmarsh", "Thistle"};
const char* const kCompanyKinds[] = {"Trading", "Supplies", "Logistics", "Foods", "Engineering", "Design",
                                     "Hardware", "Textiles"};
const char* const kCompanyForms[] = {"Ltd", "GmbH", "S.A.", "B.V.", "Inc.", "& Co."};
const char* const kFirstNames[] = {"Amira", "Ben",   "Chloé", "Daniel", "Erik",  "Fiona", "Gustav", "Hana",
                                   "Ivan",  "Jonas", "Katya", "Liam",   "Maren", "Noah",  "Olivia", "Pedro",
                                   "Rosa",  "Sven",  "Tomás", "Yusuf"};
const char* const kLastNames[] = {"Adeyemi", "Brennan", "Costa",  "Dubois", "Eriksen", "Fischer", "García",
                                  "Hughes",  "Jansen",  "Kowalski", "Larsen", "Müller", "Novak",  "O'Neill",
                                  "Peeters", "Quinn",   "Rossi",  "Schmidt", "Tanaka", "Walsh"};

// One product category: its name, its SKU prefix and its product names. Five lines of eight names
// give 40 products, numbered 1 to 40 in this order.
struct ProductLine {
    const char* category;
    const char* prefix;
    std::vector<const char*> names;
};

const ProductLine kProductLines[] = {
    {"Garden", "GDN", {"Rake", "Hand trowel", "Pruning shears", "Watering can 10 l", "Hose reel", "Seed tray set",
                       "Compost bin", "Garden twine"}},
    {"Kitchen", "KIT", {"Chef's knife", "Cast iron pan", "Cutting board", "Spice rack", "Kettle", "Salad spinner",
                        "Measuring jugs", "Tea towel pack"}},
    {"Office", "OFF", {"Desk lamp", "Stapler", "Notebook A5", "Fountain pen", "Letter tray", "Monitor stand",
                       "Paper clips 500", "Whiteboard"}},
    {"Workshop", "WRK", {"Claw hammer", "Socket set", "Spirit level", "Tape measure 5 m", "Utility knife",
                         "Workbench clamp", "Safety glasses", "Drill bit set"}},
    {"Outdoor", "OUT", {"Camping stove", "Head torch", "Water bottle", "Rain poncho", "Tent pegs", "Trail map case",
                        "Folding chair", "Cool box"}},
};

const char* const kStatuses[] = {"NEW", "PAID", "PACKED", "SHIPPED", "DELIVERED", "CANCELLED"};
const char* const kComments[] = {"Leave at the back door.", "Gift wrap, please.", "Call before delivery.",
                                 "Invoice to the head office.", "Part of the spring order."};

// Formats a whole number of cents as the decimal text for NUMERIC columns: 4499 gives "44.99", 5
// gives "0.05" and -1234 gives "-12.34". The sign is written separately, so division and remainder
// work on the absolute value.
std::string Cents(long long cents)
{
    const bool negative = cents < 0;
    const long long whole = (negative ? -cents : cents);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", negative ? "-" : "", whole / 100, whole % 100);
    return text;
}

// "Tomás.García" becomes "tomas.garcia": an address keeps to plain letters.
std::string MailboxName(const std::string& name)
{
    static const std::pair<const char*, const char*> kPlain[] = {
        {"\u00e1", "a"}, {"\u00e9", "e"}, {"\u00ed", "i"}, {"\u00fc", "ue"}};
    std::string text = name;
    // Each accented letter is a two-byte UTF-8 sequence. The search resumes where the replacement
    // was made, which works because every replacement is plain ASCII and cannot contain the
    // accented letter again.
    for (const auto& [accented, plain] : kPlain)
        for (std::size_t at = text.find(accented); at != std::string::npos; at = text.find(accented, at))
            text.replace(at, std::string(accented).size(), plain);
    // Keeps only lower-cased ASCII letters and dots, so apostrophes and spaces vanish:
    // "Chloé.O'Neill" becomes "chloe.oneill" and "Ivan.Müller" becomes "ivan.mueller".
    std::string mailbox;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            mailbox.push_back(char(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || c == '.')
            mailbox.push_back(c);
    }
    return mailbox;
}

bramblecast::DateTimeParts Moment(int year, int month, int day, int hour, int minute, int second)
{
    bramblecast::DateTimeParts parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    return parts;
}

// Generates and inserts all sample rows over one open connection. Every random draw comes from
// random_, so the rows follow from its fixed seed and the order in which the Fill methods draw.
class SampleRows {
public:
    explicit SampleRows(Connection& connection) : connection_(connection) {}

    // Products must come before orders: FillOrders picks product ids and unit prices from prices_,
    // which only FillProducts fills.
    void Fill()
    {
        FillCustomers();
        FillProducts();
        FillOrders();
    }

    // Counts every executed INSERT across the tables, order lines included.
    int RowCount() const { return rows_; }

private:
    // Returns an index from 0 to count - 1; count must be at least 1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // True about percent times in 100: Chance(12) succeeds when Between(1, 100) gives 1 to 12.
    bool Chance(int percent) { return Between(1, 100) <= percent; }

    // The array size comes from the type, so the picked index always falls inside the array.
    template <class T, std::size_t N>
    const T& PickFrom(const T (&items)[N])
    {
        return items[Pick(int(N))];
    }

    // Binds values to parameters 0, 1, 2 and so on, in vector order, then executes the prepared
    // command once and counts it as one row.
    void Insert(Command& command, const std::vector<Variant>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            command.SetParameter(int(i), values[i]);
        command.Execute();
        ++rows_;
    }

    void FillCustomers()
    {
        Command insert(connection_, "INSERT INTO CUSTOMERS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int id = 1; id <= kCustomers; ++id) {
            // Company names combine one word from each of three lists, such as "Kestrel Hardware
            // GmbH". They may repeat, since COMPANY is not unique.
            const std::string company = std::string(PickFrom(kCompanyWords)) + " " + PickFrom(kCompanyKinds) + " " +
                                        PickFrom(kCompanyForms);
            const std::string first = PickFrom(kFirstNames);
            const std::string last = PickFrom(kLastNames);
            const std::string mailbox = MailboxName(first + "." + last);
            const City& city = PickFrom(kCities);
            // About 12 in 100 customers are inactive. An inactive customer always gets the closing
            // note; an active one gets the two-line note about a quarter of the time.
            const bool active = !Chance(12);
            // Credit limits are multiples of 250.00, from 1250.00 (5 × 25000 cents) to 50000.00.
            // Creation days stop at 28, so every month has them.
            Insert(insert, {
                Variant::Integer(id),
                Variant::Text(company),
                Chance(90) ? Variant::Text(first + " " + last) : Variant(),
                Chance(85) ? Variant::Text(mailbox + "@example.com") : Variant(),
                Variant::Text(city.name),
                Variant::Text(city.country),
                Variant::Decimal(Cents(Between(5, 200) * 25000LL)),
                Variant::DateTime(Moment(Between(2016, 2023), Between(1, 12), Between(1, 28), Between(7, 19),
                                         Between(0, 59), Between(0, 59))),
                Variant::Boolean(active),
                active ? (Chance(25) ? Variant::Text("Prefers delivery in the morning.\nPays by transfer.")
                                     : Variant())
                       : Variant::Text("Account closed at the customer's request."),
            });
        }
    }

    void FillProducts()
    {
        Command insert(connection_, "INSERT INTO PRODUCTS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int id = 0;
        for (const ProductLine& line : kProductLines) {
            // The SKU number starts at 100 for each line and grows by 1 to 40 per product. So 1000
            // + number runs from 1101 to at most 1420, and a SKU such as "GDN-1101" fits CHAR(8).
            int number = 100;
            for (const char* name : line.names) {
                ++id;
                number += Between(1, 40);
                // Prices end in .99 or, about 30 times in 100, in .49: a draw of 45 gives 4499 or
                // 4449 cents, that is "44.99" or "44.49". The price is kept in prices_ at index id
                // - 1 for the order lines.
                const long long cents = Between(2, 120) * 100LL - (Chance(30) ? 51 : 1);
                prices_.push_back(cents);
                // Weights run from 0.05 to 25.0 kg. Ratings run from 2.5 to 5.0 in steps of 0.1
                // and are left empty for about a fifth of the products.
                Insert(insert, {
                    Variant::Integer(id),
                    Variant::Text(std::string(line.prefix) + "-" + std::to_string(1000 + number)),
                    Variant::Text(name),
                    Variant::Text(line.category),
                    Variant::Decimal(Cents(cents)),
                    Variant::Double(Between(50, 25000) / 1000.0),
                    Variant::Integer(Between(0, 900)),
                    Chance(80) ? Variant::Single(float(Between(25, 50)) / 10.0f) : Variant(),
                    Variant::Boolean(Chance(10)),
                    Variant::Date(Between(2015, 2023), Between(1, 12), Between(1, 28)),
                });
            }
        }
    }

    void FillOrders()
    {
        Command order(connection_, "INSERT INTO ORDERS VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        Command line(connection_, "INSERT INTO ORDER_LINES VALUES (?, ?, ?, ?, ?, ?)");
        for (int n = 1; n <= kOrders; ++n) {
            const long long orderId = 240000 + n;
            const int year = Between(2022, 2024);
            const int month = Between(1, 12);
            // Shipping may take a day more; the 29th exists in every month.
            const int day = Between(1, 27);
            // The total is kept in cents and summed over the lines as they are inserted, before
            // its order row.
            long long total = 0;
            const int lines = Between(1, 5);
            for (int lineNo = 1; lineNo <= lines; ++lineNo) {
                const int product = Between(1, int(prices_.size()));
                const int quantity = Chance(70) ? Between(1, 4) : Between(5, 60);
                const long long price = prices_[std::size_t(product - 1)];
                // Quantities of 10 or more get 5, 10 or 15 percent off. Each line amount is
                // truncated to whole cents, so 4499 × 12 × 90 / 100 gives 48589 cents.
                const int discountPercent = quantity >= 10 ? 5 * Between(1, 3) : 0;
                total += price * quantity * (100 - discountPercent) / 100;
                // DISCOUNT stores the percentage as NUMERIC(4,2): 10 percent becomes Cents(1000),
                // that is "10.00".
                Insert(line, {
                    Variant::Integer(orderId),
                    Variant::Integer(lineNo),
                    Variant::Integer(product),
                    Variant::Integer(quantity),
                    Variant::Decimal(Cents(price)),
                    discountPercent ? Variant::Decimal(Cents(discountPercent * 100LL)) : Variant::Decimal("0.00"),
                });
            }
            const char* status = PickFrom(kStatuses);
            // Only shipped or delivered orders get SHIPPED_AT, on the order day or the next. Since
            // the order day is at most 27, the shipping day is at most 28.
            const bool shipped = std::string(status) == "SHIPPED" || std::string(status) == "DELIVERED";
            // The customer is drawn from 1 to kCustomers, so every order names an existing
            // customer id. About 20 in 100 orders get a comment.
            Insert(order, {
                Variant::Integer(orderId),
                Variant::Integer(Between(1, kCustomers)),
                Variant::Date(year, month, day),
                Variant::Time(Between(8, 21), Between(0, 59), Between(0, 59)),
                Variant::Text(status),
                Variant::Decimal(Cents(total)),
                shipped ? Variant::DateTime(Moment(year, month, day + Between(0, 1), Between(8, 18), Between(0, 59), 0))
                        : Variant(),
                Chance(20) ? Variant::Text(PickFrom(kComments)) : Variant(),
            });
        }
    }

    // 60 customers, 40 products and 150 orders with 1 to 5 lines each give between 400 and 1000
    // rows.
    static constexpr int kCustomers = 60;
    static constexpr int kOrders = 150;

    Connection& connection_;
    // The fixed seed makes every run draw the same sequence.
    std::mt19937 random_{20131107};
    // Unit prices in cents, indexed by product id - 1.
    std::vector<long long> prices_;
    int rows_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the target file, is accepted. Anything else prints the usage line and
    // exits with 2, which keeps it apart from 1 for a failed build.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sample database file>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path target = fs::absolute(argv[1]);
    // Made under another name and renamed when complete, so a build that is
    // interrupted never leaves half a sample behind.
    const fs::path building = fs::path(target).concat(".new");
    try {
        fs::create_directories(target.parent_path());
        // Clears any ".new" file left by an earlier interrupted run, so the database is created on
        // a fresh path.
        fs::remove(building);
        bramblecast::CreateFirebirdDatabase(building.string(), kSampleUser, kSamplePassword);
        int rows = 0;
        {
            bramblecast::LoginDetails login;
            login.fireBirdDatabase = building.string();
            login.fireBirdUser = kSampleUser;
            login.fireBirdPassword = kSamplePassword;
            Connection connection;
            connection.Open(bramblecast::FirebirdConnectionString(login));
            // The tables are created before the transaction begins. All inserts then run in one
            // transaction committed at the end, so the rows go in together.
            for (const char* table : kTables)
                connection.Execute(table);
            connection.BeginTrans();
            SampleRows sample(connection);
            sample.Fill();
            connection.CommitTrans();
            rows = sample.RowCount();
            connection.Close();
        }
        fs::rename(building, target);
        std::printf("%s: %d rows\n", target.c_str(), rows);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cannot make the sample database %s: %s\n", target.c_str(), failure.what());
        std::error_code ignored;
        fs::remove(building, ignored);
        return 1;
    }
}
