/*
 * Checks, inside the test process, how one command-line word becomes a Step: the numbers go into
 * the typed parameters of its call and a file name into sFile. Rejected words are compared by
 * their whole message, so rewording a fault in the parser means changing the table here too. The
 * help text is searched for complete lines, which fixes both the form of a word and the column its
 * title starts in.
 */
#include <gtest/gtest.h>

#include "batch/arguments.h"
#include "batch/operation_words.h"

namespace tintorel::batch {
namespace {

// Gives the text of the UsageError, or an empty string when the word parses, so a word accepted by
// mistake shows up as a mismatch with its expected message. Other exception types pass through and
// fail the test.
std::string faultOf(const std::string& sWord) {
    try {
        ParseOperationWord(sWord);
    } catch (const UsageError& e) {
        return e.what();
    }
    return "";
}

TEST(OperationWords, ValuesReachTheirFields) {
    const Step noise = ParseOperationWord("noise=35,random");
    EXPECT_EQ(noise.call.As<NoiseParams>().lPercent, 35);
    EXPECT_TRUE(noise.call.As<NoiseParams>().bRandom);
    // A negative percentage parses, and without ",random" the flag stays false.
    EXPECT_FALSE(ParseOperationWord("noise=-4").call.As<NoiseParams>().bRandom);
    // -0.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(ParseOperationWord("colourise=-0.5").call.As<HueParams>().fHue, -0.5f);
    // The parser accepts a height of -3 because it checks only the form and the 32-bit range.
    // Impossible sizes fail later, when the step runs.
    const Step size = ParseOperationWord("resample=640x-3");
    EXPECT_EQ(size.call.As<SizeParams>().lWidth, 640);
    EXPECT_EQ(size.call.As<SizeParams>().lHeight, -3);
    // The file name itself holds a comma. Of the five comma-separated parts after "a" the last
    // four are the numbers, so whatever stands before them, "a,b.bmp", is the file.
    const Step add = ParseOperationWord("add=a,b.bmp,2,-10,1,5");
    EXPECT_EQ(add.sFile, "a,b.bmp");
    EXPECT_EQ(add.call.As<CombineParams>().lType, ToNumber(CombinationType::Add));
    EXPECT_EQ(add.call.As<CombineParams>().lMultiplier1, 2);
    EXPECT_EQ(add.call.As<CombineParams>().lOffset1, -10);
    EXPECT_EQ(add.call.As<CombineParams>().lMultiplier2, 1);
    EXPECT_EQ(add.call.As<CombineParams>().lOffset2, 5);
    EXPECT_EQ(ParseOperationWord("darkest=x,y").call.As<CombineParams>().lType, ToNumber(CombinationType::Darkest));
    EXPECT_EQ(ParseOperationWord("lightest=x").call.As<CombineParams>().lType, ToNumber(CombinationType::Lightest));
    const Step palette = ParseOperationWord("palette=p.pal");
    EXPECT_EQ(palette.sFile, "p.pal");
    // The name is kept twice, in the step and in the call's parameters, and both must agree.
    EXPECT_EQ(palette.call.As<PaletteParams>().sFile, "p.pal");
    EXPECT_EQ(ParseOperationWord("kernel=k.txt").sFile, "k.txt");
}

TEST(OperationWords, FaultsSayWhatIsExpected) {
    // "resample=2x3x4" is split at the first x, which leaves "3x4" as H. "resample=x5" has an x
    // and so passes the form check, then fails on its empty W.
    const std::pair<const char*, const char*> cases[] = {
        {"combine=a.bmp", "unknown operation \"combine=a.bmp\" (see --help)"},
        {"soften=1", "\"soften=1\": soften takes no value"},
        {"noise", "\"noise\": noise needs a value (see --help)"},
        {"noise=", "\"noise=\": noise needs a value (see --help)"},
        {"noise=20,often", "\"noise=20,often\": expected noise=PERCENT or noise=PERCENT,random"},
        {"noise=1,random,r", "\"noise=1,random,r\": expected noise=PERCENT or noise=PERCENT,random"},
        {"noise=abc,random", "\"noise=abc,random\": PERCENT must be a whole number within 32 bits, not \"abc\""},
        {"resample=640", "\"resample=640\": expected resample=WxH"},
        {"resample=x5", "\"resample=x5\": W must be a whole number within 32 bits, not \"\""},
        {"resample=2x3x4", "\"resample=2x3x4\": H must be a whole number within 32 bits, not \"3x4\""},
        {"colourise=red", "\"colourise=red\": the hue must be a decimal number, not \"red\""},
        {"add=a.bmp,1,0,1", "\"add=a.bmp,1,0,1\": expected add=FILE,M1,O1,M2,O2"},
        {"add=,1,0,1,0", "\"add=,1,0,1,0\": the picture file is missing"},
        {"add=a,1,z,1,0", "\"add=a,1,z,1,0\": O1 must be a whole number within 32 bits, not \"z\""},
    };
    for (const auto& [sWord, sFault] : cases) EXPECT_EQ(faultOf(sWord), sFault) << sWord;
}

TEST(OperationWords, HelpListsEveryBatchWordWithItsForm) {
    const std::string s = OperationsHelp();
    // A line is two spaces, the form padded to 26 characters, then the title:
    // "noise=PERCENT[,random]" has 22 characters and gets four spaces.
    for (const char* sLine : {"  soften                    Soften\n", "  noise=PERCENT[,random]    Add Noise...\n",
                              "  kernel=FILE               Custom Defined Filters...\n",
                              "  resample=WxH              Resample...\n",
                              "  add=FILE,M1,O1,M2,O2      Combine: M1 x (picture + O1) + M2 x (FILE + O2)\n",
                              "  darkest=FILE              Combine: the darker pixel of picture and FILE\n",
                              "  lightest=FILE             Combine: the lighter pixel of picture and FILE\n",
                              "  colourise=HUE             Colourise...\n", "  bw                        B/W (Floyd-Steinberg)...\n",
                              "  palette=FILE              Apply Palette...\n"})
        EXPECT_NE(s.find(sLine), std::string::npos) << sLine;
    // The search is case-sensitive, so the titles beginning "Combine:" don't count; only the
    // lower-case word must be absent.
    EXPECT_EQ(s.find("combine"), std::string::npos);
}

}  // namespace
}  // namespace tintorel::batch
