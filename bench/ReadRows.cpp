// Reads every row of a source through a row set, as the transfers do, and reports the
// row count, the rate and the process's peak memory.
//
//   bramblecast_read_bench CONNECTION-STRING SOURCE
//   e.g. bramblecast_read_bench "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;USER=root;PASSWORD=;DATABASE=d;PORT=3306;" "SELECT * FROM big"
#include "connections/access/DataAccess.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONNECTION-STRING SOURCE\n", argv[0]);
        return 2;
    }
    try {
        bramblecast::Connection connection;
        connection.CursorLocation = bramblecast::adUseClient;
        connection.Open(argv[1]);

        auto start = std::chrono::steady_clock::now();
        bramblecast::RecordSet rows;
        rows.Open(argv[2], connection, bramblecast::adOpenStatic, bramblecast::adLockOptimistic);
        const std::int64_t counted = rows.RecordCount();
        std::int64_t read = 0;
        std::size_t textBytes = 0;
        std::string text;
        for (; !rows.Eof(); rows.MoveNext(), ++read) {
            // Touch every value the way a consumer would, by its text form.
            for (int i = 0; i < rows.FieldCount(); ++i) {
                text.clear();
                rows.Fields(i).Value.AppendText(text);
                textBytes += text.size();
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("counted %lld, read %lld rows (%zu bytes of text) in %.3f s: %.0f rows/s; peak RSS %ld KiB\n",
                    static_cast<long long>(counted), static_cast<long long>(read), textBytes, seconds,
                    read / seconds, usage.ru_maxrss);
        return read == counted ? 0 : 1;
    } catch (const bramblecast::DataAccessError& error) {
        std::fprintf(stderr, "%s\n", error.Description().c_str());
        return 1;
    }
}
