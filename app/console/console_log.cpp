/*
 * Writes the console log. Each line goes to the --log file when there is one and, depending on the
 * detail, to standard output, while a throttled progress line is drawn and erased in place between
 * lines. Show, Progress and EraseProgress share progressShown_, so a log line first erases any
 * drawing. last_ keeps the latest line held back from standard output, so a quiet run can show it
 * at Finish. A write failure becomes an EInOutError naming the stream.
 */
#include "app/console/console_log.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "convert/conversion_error.h"
#include "convert/shown_line.h"
#include "convert/side_file.h"

namespace {

using TClock = std::chrono::steady_clock;

// A terminal shows a redrawn line smoothly at this rate; drawing more often
// only costs time.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Back to the start of the line, and everything to its end erased.
const char* const kEraseLine = "\r\x1b[K";

// Clears the stream's error flag before throwing, so that a later write, such as the one in
// FlushQuietly on the way out, does not see this same failure again.
[[noreturn]] void FailToWrite(std::FILE* stream, int error, const std::string& what) {
  std::clearerr(stream);
  throw EInOutError(InOutCause(error) + ": " + what);
}

void Write(std::FILE* stream, const std::string& text, const std::string& what) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // The stream writes when its buffer is full; a failure then shows here.
  if (std::ferror(stream)) FailToWrite(stream, errno, what);
}

// "tickets: 1200 of 20000, 8000 a second"
std::string ProgressText(const std::string& step, long long done, long long total,
                         TClock::duration elapsed) {
  // The rate appears only after 0.05 seconds. For example, 1200 rows done after 0.15 seconds gives
  // "8000 a second".
  std::string text = step + ": " + std::to_string(done) + " of " + std::to_string(total);
  const double seconds = std::chrono::duration<double>(elapsed).count();
  if (seconds >= 0.05) {
    text += ", " + std::to_string(static_cast<long long>(static_cast<double>(done) / seconds)) +
            " a second";
  }
  return text;
}

}  // namespace

bool ProgressFitsTheConsole() { return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO); }

TConsoleLog::TConsoleLog(TLogDetail detail, bool progress, std::FILE* file, std::string fileName)
    : detail_(detail),
      progress_(progress && detail != TLogDetail::Quiet),
      file_(file),
      fileName_(std::move(fileName)) {}

void TConsoleLog::Show(const std::string& line) {
  if (detail_ == TLogDetail::Quiet) {
    last_ = line;
    return;
  }
  EraseProgress();
  Write(stdout, ShownLine(line) + "\n", "standard output");
}

void TConsoleLog::ToFile(const std::string& line) {
  if (file_ != nullptr) Write(file_, ShownLine(line) + "\n", "the log file \"" + fileName_ + "\"");
}

void TConsoleLog::Append(const std::string& line) {
  ToFile(line);
  Show(line);
}

void TConsoleLog::AppendRow(const std::string& line) {
  ToFile(line);
  if (detail_ == TLogDetail::Rows) {
    Show(line);
  } else {
    last_ = line;
  }
}

void TConsoleLog::Progress(const char* step, long long done, long long total) {
  if (!progress_) return;
  const TClock::time_point now = TClock::now();
  // Compares the text of step, not the pointer. A new step restarts the clock and draws at once.
  if (step_ != step) {
    step_ = step;
    stepStart_ = now;
  } else if (now - lastDrawn_ < kRedrawInterval && done != total) {
    return;
  }
  lastDrawn_ = now;
  Write(stdout, kEraseLine + ShownLine(ProgressText(step_, done, total, now - stepStart_)),
        "standard output");
  progressShown_ = true;
  if (std::fflush(stdout) != 0) FailToWrite(stdout, errno, "standard output");
}

void TConsoleLog::EraseProgress() {
  if (!progressShown_) return;
  progressShown_ = false;
  Write(stdout, kEraseLine, "standard output");
}

void TConsoleLog::Flush() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    FailToWrite(stdout, errno, "standard output");
  if (file_ != nullptr && (std::fflush(file_) != 0 || std::ferror(file_))) {
    FailToWrite(file_, errno, "the log file \"" + fileName_ + "\"");
  }
}

void TConsoleLog::Finish(bool showLastLine) {
  EraseProgress();
  // Only a quiet log holds a line back. Clearing it afterwards keeps a second Finish from showing
  // the line again.
  if (detail_ == TLogDetail::Quiet && showLastLine && !last_.empty()) {
    Write(stdout, ShownLine(last_) + "\n", "standard output");
  }
  last_.clear();
  Flush();
}

// Ignores every failure, so it can run while another exception is being handled.
void TConsoleLog::FlushQuietly() noexcept {
  if (progressShown_) std::fputs(kEraseLine, stdout);
  progressShown_ = false;
  std::fflush(stdout);
  if (file_ != nullptr) std::fflush(file_);
}
