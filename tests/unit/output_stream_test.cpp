// The output streams, through a fake that records every write request.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "test_support.h"
#include "textout/output_stream.h"

namespace {

using fake_platform::WriteCall;

class OutputStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::reset_output(); }
};

TEST_F(OutputStreamTest, ConsoleWritesEachLineAsItEnds) {
    // Has to come before the first printf, since the stream asks only once whether it writes to a
    // console.
    fake_platform::set_console(true);
    textout::printf("one\n");
    textout::printf("two");
    textout::printf("\n\n");
    // The text two waits for its LF and goes out in one request; the LF after it ends an empty
    // line and makes a request of its own. Each LF reaches the platform as CR LF.
    std::vector<WriteCall> expected = {{1, "one\r\n"}, {1, "two\r\n"}, {1, "\r\n"}};
    EXPECT_EQ(fake_platform::writes(), expected);
    fake_platform::run_exit_handler();
    EXPECT_EQ(fake_platform::writes(), expected) << "nothing left at exit";
}

TEST_F(OutputStreamTest, RedirectedWritesOnceAtExit) {
    textout::printf("one\n");
    textout::printf("Checksum:  %d\n", 364);
    EXPECT_TRUE(fake_platform::writes().empty());
    fake_platform::run_exit_handler();
    std::vector<WriteCall> expected = {{1, "one\r\nChecksum:  364\r\n"}};
    EXPECT_EQ(fake_platform::writes(), expected);
}

// The choice is made at the first character and never again.
TEST_F(OutputStreamTest, BufferingIsChosenOnce) {
    textout::printf("a\n");
    fake_platform::set_console(true);
    textout::printf("b\n");
    EXPECT_TRUE(fake_platform::writes().empty());
    fake_platform::run_exit_handler();
    EXPECT_EQ(fake_platform::writes().size(), 1u);
}

// A full buffer goes out whole when the next byte comes.
TEST_F(OutputStreamTest, FullBufferGoesOutBeforeTheNextByte) {
    // This text can serve as the format because it holds no percent sign. Filling the buffer
    // exactly sends nothing; the y then pushes the x bytes out and itself waits for the exit
    // handler.
    std::string text(textout::kStandardOutputCapacity, 'x');
    textout::printf(text.c_str());
    EXPECT_TRUE(fake_platform::writes().empty());
    textout::printf("y");
    ASSERT_EQ(fake_platform::writes().size(), 1u);
    EXPECT_EQ(fake_platform::writes()[0].bytes, text);
    fake_platform::run_exit_handler();
    EXPECT_EQ(fake_platform::writes().back().bytes, "y");
}

TEST_F(OutputStreamTest, ConsoleLineLongerThanTheBuffer) {
    fake_platform::set_console(true);
    // Three bytes over the capacity: the first of them pushes out the full buffer, and the LF then
    // sends the three with their CR LF.
    std::string text(textout::kStandardOutputCapacity + 3, 'x');
    textout::printf((text + "\n").c_str());
    std::vector<WriteCall> expected = {{1, text.substr(0, textout::kStandardOutputCapacity)},
                                       {1, "xxx\r\n"}};
    EXPECT_EQ(fake_platform::writes(), expected);
}

// Standard error is unbuffered, yet each message is one write, whatever
// standard output is doing.
TEST_F(OutputStreamTest, EachErrorMessageIsOneWrite) {
    textout::printf("banner\n");
    textout::fprintf(&textout::standard_error, "EOF error!\n");
    textout::fprintf(&textout::standard_error, "%d and %d\n", 1, 2);
    std::vector<WriteCall> expected = {{2, "EOF error!\r\n"}, {2, "1 and 2\r\n"}};
    EXPECT_EQ(fake_platform::writes(), expected);
    fake_platform::run_exit_handler();
    // The banner was printed first but stays buffered while standard output is redirected, so it
    // comes last in the log.
    EXPECT_EQ(fake_platform::writes().back(), (WriteCall{1, "banner\r\n"}));
}

TEST_F(OutputStreamTest, FailedWritesLoseOnlyTheirBytes) {
    fake_platform::set_console(true);
    fake_platform::fail_writes(1);
    // The result counts the characters printed, 5 with the LF as one and without the added CR,
    // even though the write fails.
    EXPECT_EQ(textout::printf("lost\n"), 5);
    textout::fprintf(&textout::standard_error, "kept\n");
    std::vector<WriteCall> expected = {{2, "kept\r\n"}};
    EXPECT_EQ(fake_platform::writes(), expected);
}

TEST_F(OutputStreamTest, DecimalConversion) {
    struct {
        int value;
        const char* text;
    } const cases[] = {
        {0, "0"},  {364, "364"}, {-5, "-5"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
        {-1, "-1"}};
    for (const auto& c : cases) {
        // Clears the log, so that written_to gives the bytes of this case alone.
        fake_platform::reset();
        // The 2 is for the brackets, so -5 gives 4. INT_MIN is a case of its own because its
        // magnitude does not fit in an int.
        EXPECT_EQ(textout::fprintf(&textout::standard_error, "[%d]", c.value),
                  static_cast<int>(std::string(c.text).size()) + 2);
        EXPECT_EQ(fake_platform::written_to(2), "[" + std::string(c.text) + "]");
    }
}

}  // namespace
