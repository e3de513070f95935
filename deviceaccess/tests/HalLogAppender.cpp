// A program that appends a device-log download to a log file as the log object's WriteToFile
// does, for the tests that run it where the append must fail: under a file-size limit, on a
// full disk.
//
//     hallog_appender <log file> <download file> <1 text | 0 binary> [file-size limit in bytes]
//
// It prints WriteToFile's result and ends with 0. SIGXFSZ is put back to its default first,
// since a program may be started with it ignored (as the test programs have it once they have
// appended): nothing here ignores it, the file code must.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "deviceaccess/THalLogCustom.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::signal(SIGXFSZ, SIG_DFL);
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return 2;
    const std::string download((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (argc > 4) {
        const rlimit limit{std::strtoull(argv[4], nullptr, 10), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    }
    zerakapi::THalLogCustom log(nullptr);
    std::int32_t offset = 0;
    const zerakapi::THalLogDownload bytes{std::atoi(argv[3]), download.data(), static_cast<std::int32_t>(download.size())};
    std::printf("%d\n", log.WriteToFile(argv[1], bytes, offset));
    return 0;
}
