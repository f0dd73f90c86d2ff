// libFuzzer target over ParseHttpDate and HttpDateToLocal: whatever the text, they answer 0 or a
// date-time within the years 1 to 9999, never crash, and a date they read formats again.
//
//   build-fuzz/fuzz/HttpDateFuzzer -max_total_time=300 /tmp/date-corpus
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jqcontrols/HttpDates.h"

namespace {

// Days since 30 December 1899 of 1 January 0001 and of 1 January 10000.
constexpr double kFirstDay = -693593;
constexpr double kPastLastDay = 2958466;

void CheckDate(double date) {
    if (date == 0) return;
    if (!(date >= kFirstDay && date < kPastLastDay)) std::abort();
    if (FormatHttpDate(date).size() < 29) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string rest = text;
    CheckDate(ParseHttpDate(rest));
    if (rest.size() > text.size() + 1) std::abort();
    const double local = HttpDateToLocal(text);
    if (local != 0 && !(local > kFirstDay - 2 && local < kPastLastDay + 2)) std::abort();
    ParseZoneOffset(text);
    return 0;
}
