/*
 * Exercises a settings store with the registry's model of roots, keys and typed values, reached
 * through cRegistry objects whose properties name the place and type before a call acts on them.
 * The fixture gives each test an empty store in a temporary folder. Tests write with Put or a
 * cRegistry and usually read back through a fresh object from At, so a result comes from the store
 * and not from fields left in the writer. Where cRegistry's conversions would hide the stored type
 * or bytes, the raw helpers go to the store directly. Expected failures pass through RaisedBy,
 * which hands back the error so its number and text can be compared.
 */
#include "platform/cRegistry.h"

#include "platform/TempSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tintorel {
namespace {

using Bytes = SettingValue::Bytes;

constexpr const char* kTestKey = "Software\\Corvantis\\Tintorel\\Test";
// The same root as HKEY_CURRENT_USER, in the unsigned form the raw helpers take. cRegistry holds
// it as a signed 32-bit number, which is why error texts show it as -2147483647.
constexpr std::uint32_t kCurrentUser = 0x80000001u;

// Builds a separate object aimed at one place. ValueType stays 0, a type SetValue refuses, so a
// caller that wants to write must set the type first. An empty sValueKey names the key's default
// value.
cRegistry At(const std::string& sSection, const std::string& sValueKey = "", std::int32_t eRoot = HKEY_CURRENT_USER) {
    cRegistry cR;
    cR.SetClassKey(eRoot);
    cR.SetSectionKey(sSection);
    cR.SetValueKey(sValueKey);
    return cR;
}

// Writes one value, creating the key and its parents when they are missing and replacing a value
// of the same name. The type must be set before SetValue, which reads it from the object.
void Put(const std::string& sSection, const std::string& sValueKey, std::int32_t eType, const SettingValue& vValue) {
    cRegistry cR = At(sSection, sValueKey);
    cR.SetValueType(eType);
    cR.SetValue(vValue);
}

// Runs fnWork and returns the tintorel::Error it raised; fails the test when it raised none.
template <class Fn>
Error RaisedBy(Fn&& fnWork) {
    // Other exception types pass through and fail the test in GoogleTest. When nothing is thrown,
    // the failure is recorded without stopping the test, and the returned Error with number 0 lets
    // the caller's own checks run on.
    try {
        fnWork();
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return Error(0, "", "");
}

// GoogleTest builds a new fixture for each test, so the temporary store begins empty and one key
// path can serve many tests. A test's local objects are gone before the member removes the folder.
class RegistryTest : public ::testing::Test {
protected:
    test::TempSettings m_cSettings;
};

// ClassKey 0 is not a usable root: a new object needs a root before it can find or create a key,
// as RootsAndPathsOutsideTheModelAreRefused shows.
TEST_F(RegistryTest, NewInstanceHoldsZeroAndEmpty) {
    const cRegistry cR;
    EXPECT_EQ(cR.ClassKey(), 0);
    EXPECT_EQ(cR.SectionKey(), "");
    EXPECT_EQ(cR.ValueKey(), "");
    EXPECT_EQ(cR.ValueType(), 0);
    EXPECT_TRUE(cR.Default().IsEmpty());
}

// Two kinds of missing place are combined with five defaults, the empty one included. The default
// comes back as it was given and no error is raised, so a caller can't tell a missing value from a
// stored one that equals the default by Value alone.
TEST_F(RegistryTest, UnreadableValueGivesDefaultAndKeepsValueType) {
    Put(kTestKey, "Present", REG_SZ, "here");
    const SettingValue kDefaults[] = {{}, std::int16_t{3}, std::int32_t{-7}, "fallback", Bytes{1, 2}};
    struct Where {
        const char* sSection;
        const char* sValueKey;
        const char* why;
    };
    const Where kPlaces[] = {{"Software\\Corvantis\\Nowhere", "Present", "key missing"},
                             {kTestKey, "Absent", "value missing in an existing key"}};
    for (const Where& place : kPlaces) {
        for (const SettingValue& vDefault : kDefaults) {
            cRegistry cR = At(place.sSection, place.sValueKey);
            cR.SetDefault(vDefault);
            // 99 is a marker that no stored value here has. Finding it unchanged shows that a
            // failed read leaves ValueType alone, whereas a successful read sets it.
            cR.SetValueType(99);
            EXPECT_EQ(cR.Value(), vDefault) << place.why;
            EXPECT_EQ(cR.ValueType(), 99) << place.why;
        }
    }
}

// The type asked for when writing is not always the type stored, and a read reports the stored
// one. An integer written as REG_SZ becomes the text "42", and a big-endian write is stored as
// REG_DWORD.
TEST_F(RegistryTest, ValuesReadBackWithTheStoredType) {
    struct Case {
        std::int32_t eWriteType;
        SettingValue vWritten;
        std::int32_t eStoredType;
        SettingValue vRead;
        const char* why;
    };
    // The rows share one value name, so each write also replaces a value left by the row before,
    // often of another type. A binary read gains one zero element: {1, 2, 3} comes back as {1, 2,
    // 3, 0}. Writing such a result back would store four bytes and read as five, so callers must
    // drop the last element first.
    const Case kCases[] = {
        {REG_SZ, "hello", REG_SZ, "hello", "plain string"},
        {REG_SZ, "", REG_SZ, "", "empty string"},
        {REG_SZ, "Grüße/東京", REG_SZ, "Grüße/東京", "UTF-8 kept byte for byte"},
        {REG_SZ, std::int32_t{42}, REG_SZ, "42", "an integer written as a string"},
        {REG_EXPAND_SZ, "no reference", REG_SZ, "no reference", "REG_EXPAND_SZ without a reference stores REG_SZ"},
        {REG_DWORD, std::int32_t{-2}, REG_DWORD, std::int32_t{-2}, "negative 32-bit"},
        {REG_DWORD, std::int16_t{-5}, REG_DWORD, std::int32_t{-5}, "16-bit widened with its sign"},
        {REG_DWORD_BIG_ENDIAN, std::int32_t{0x01020304}, REG_DWORD, std::int32_t{0x01020304},
         "big-endian write stored as REG_DWORD, not reversed"},
        {REG_BINARY, Bytes{1, 2, 3}, REG_BINARY, Bytes{1, 2, 3, 0}, "n bytes read as n + 1 elements"},
        {REG_BINARY, Bytes{}, REG_BINARY, Bytes{0}, "no bytes read as one element"},
    };
    for (const Case& c : kCases) {
        Put(kTestKey, "Value", c.eWriteType, c.vWritten);
        cRegistry cR = At(kTestKey, "Value");
        cR.SetValueType(REG_BINARY);   // the type set before a read plays no part in it
        EXPECT_EQ(cR.Value(), c.vRead) << c.why;
        EXPECT_EQ(cR.ValueType(), c.eStoredType) << c.why;
    }
}

// Compares the raw bytes, since a round trip through cRegistry would hide a mistake made the same
// way in both directions. Strings carry a closing zero, numbers have their lowest byte first, and
// a 16-bit -2 is widened with its sign to FE FF FF FF. Binary data is stored without the extra
// element, which is added on reading.
TEST_F(RegistryTest, StoredBytesAreTheRegistryLayout) {
    struct Case {
        std::int32_t eWriteType;
        SettingValue vWritten;
        std::uint32_t lStoredType;
        Bytes yStored;
    };
    const Case kCases[] = {
        {REG_SZ, "abc", 1, {'a', 'b', 'c', 0}},
        {REG_SZ, "", 1, {0}},
        {REG_DWORD, std::int32_t{0x01020304}, 4, {4, 3, 2, 1}},
        {REG_DWORD_BIG_ENDIAN, std::int32_t{0x01020304}, 4, {4, 3, 2, 1}},
        {REG_DWORD, std::int16_t{-2}, 4, {0xFE, 0xFF, 0xFF, 0xFF}},
        {REG_BINARY, Bytes{9, 0, 8}, 3, {9, 0, 8}},
    };
    for (const Case& c : kCases) {
        Put(kTestKey, "Layout", c.eWriteType, c.vWritten);
        const auto stored = test::GetRawValue(kCurrentUser, kTestKey, "Layout");
        // ASSERT and not EXPECT, because the lines below dereference the optional and must not run
        // when it is empty.
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->lType, c.lStoredType) << c.vWritten.ToDisplayText();
        EXPECT_EQ(stored->yData, c.yStored) << c.vWritten.ToDisplayText();
    }
}

// The text decides between REG_SZ and REG_EXPAND_SZ: there must be something between two percent
// signs. "%a%" qualifies, while "50%" and "%%" do not; in "%%a%" the second and third signs
// enclose the a. The "é" takes two bytes in UTF-8 but counts as one character, so those rows catch
// code that mixes byte and character positions.
TEST_F(RegistryTest, PercentSignRuleCountsCharacters) {
    struct Case {
        const char* sText;
        std::int32_t eStoredType;
    };
    const Case kCases[] = {
        {"50%", REG_SZ},          {"%%", REG_SZ},          {"a%%b", REG_SZ},     {"%a%", REG_EXPAND_SZ},
        {"%%a%", REG_EXPAND_SZ},  {"x%é%y", REG_EXPAND_SZ}, {"é%%é", REG_SZ},    {"%", REG_SZ},
    };
    // Both string types give the same result, so the type the caller asks for does not override
    // what the text says.
    for (const std::int32_t eWriteType : {REG_SZ, REG_EXPAND_SZ}) {
        for (const Case& c : kCases) {
            Put(kTestKey, "Percent", eWriteType, c.sText);
            const auto stored = test::GetRawValue(kCurrentUser, kTestKey, "Percent");
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(static_cast<std::int32_t>(stored->lType), c.eStoredType) << c.sText << " written as " << eWriteType;
        }
    }
}

// The reference is stored as written and replaced on reading, so the result follows the
// environment at that moment. The values are written as REG_SZ and become REG_EXPAND_SZ because of
// their percent signs. A reference to an unset variable stays in the text.
TEST_F(RegistryTest, ExpandableStringsReadWithReferencesExpanded) {
    test::ScopedEnv cPictures("TINTOREL_TEST_PICTURES", std::string("/home/ana/Pictures"));
    // Clears the variable for the test's duration, in case the surrounding environment happens to
    // define it.
    test::ScopedEnv cUnset("TINTOREL_TEST_UNSET", std::nullopt);
    struct Case {
        const char* sStored;
        const char* sRead;
    };
    const Case kCases[] = {
        {"%TINTOREL_TEST_PICTURES%/sea.bmp", "/home/ana/Pictures/sea.bmp"},
        {"a%TINTOREL_TEST_PICTURES%b%TINTOREL_TEST_PICTURES%", "a/home/ana/Picturesb/home/ana/Pictures"},
        {"%TINTOREL_TEST_UNSET%/sea.bmp", "%TINTOREL_TEST_UNSET%/sea.bmp"},
    };
    for (const Case& c : kCases) {
        Put(kTestKey, "Path", REG_SZ, c.sStored);
        cRegistry cR = At(kTestKey, "Path");
        EXPECT_EQ(cR.Value(), SettingValue(c.sRead)) << c.sStored;
        EXPECT_EQ(cR.ValueType(), REG_EXPAND_SZ) << c.sStored;
    }
}

// The rows go in through PutRawValue because cRegistry would refuse or convert several of these
// types and could not produce numbers of the wrong length.
TEST_F(RegistryTest, ReadsDataOfEveryStoredType) {
    struct Case {
        std::uint32_t lType;
        Bytes yStored;
        SettingValue vRead;
        std::int32_t eValueTypeAfter;   // 99: left as the caller set it
        const char* why;
    };
    // The explicit length keeps the inner zeros; without it the string would end after "a". The
    // stored row has five bytes and reads as these four characters, so one closing zero is
    // removed.
    const std::string sMulti("a\0b\0", 4);
    // Numbers need exactly four bytes. With three, five or none, the read counts as failed: the
    // default is returned and ValueType keeps the 99. Strings of no bytes are valid and read as
    // empty, and types without a rule of their own come back as bytes with the extra zero element.
    const Case kCases[] = {
        {5, {1, 2, 3, 4}, std::int32_t{0x01020304}, REG_DWORD_BIG_ENDIAN, "big-endian bytes reversed"},
        {7, {'a', 0, 'b', 0, 0}, sMulti, REG_MULTI_SZ, "inner zero characters kept"},
        {1, {}, "", REG_SZ, "string of no bytes reads as an empty string"},
        {2, {}, "", REG_EXPAND_SZ, "expandable string of no bytes reads as an empty string"},
        {4, {1, 2, 3}, "default", 99, "DWORD of 3 bytes cannot be read"},
        {4, {1, 2, 3, 4, 5}, "default", 99, "DWORD of 5 bytes cannot be read"},
        {5, {}, "default", 99, "big-endian DWORD of no bytes cannot be read"},
        {6, {1}, Bytes{1, 0}, REG_LINK, "link reads as bytes"},
        {0, {}, Bytes{0}, REG_NONE, "type 0 reads as bytes"},
        {42, {7, 7}, Bytes{7, 7, 0}, 42, "unknown type reads as bytes"},
    };
    for (const Case& c : kCases) {
        test::PutRawValue(kCurrentUser, kTestKey, "Raw", c.lType, c.yStored);
        cRegistry cR = At(kTestKey, "Raw");
        // A string default can't be mistaken for a number, so a row that wrongly decoded a short
        // DWORD would stand out.
        cR.SetDefault("default");
        cR.SetValueType(99);
        EXPECT_EQ(cR.Value(), c.vRead) << c.why;
        EXPECT_EQ(cR.ValueType(), c.eValueTypeAfter) << c.why;
    }
}

// Some of these types can be read but not written, REG_MULTI_SZ and REG_LINK among them. The
// refusal has its own number, 0x800469A9, which is -2147194455 as a signed 32-bit value; it
// differs from the 26001 raised for other failures.
TEST_F(RegistryTest, WriteWithATypeTheStoreDoesNotWriteFails) {
    for (const std::int32_t eType : {0, REG_LINK, REG_MULTI_SZ, 8, -1}) {
        cRegistry cR = At(kTestKey, "Name");
        cR.SetValueType(eType);
        const Error e = RaisedBy([&] { cR.SetValue("abc"); });
        EXPECT_EQ(e.Number(), HResult(0x800469A9)) << eType;
        EXPECT_EQ(e.Number(), -2147194455);
        EXPECT_EQ(e.Source(), "tintorel.cRegistry");
        EXPECT_STREQ(e.what(),
                     "Failed to set registry value Key: '-2147483647',Section: "
                     "'Software\\Corvantis\\Tintorel\\Test',Key: 'Name' to value: 'abc'");
        EXPECT_FALSE(cR.KeyExists()) << "a failed write leaves the store as it was";
        EXPECT_EQ(cR.ValueType(), eType) << "the properties keep their values";
    }
}

// At leaves the type at 0, so the write fails whatever the value is and the text can be checked
// for each kind. Bytes are shown as two-digit hex with spaces between, and an empty value as
// nothing.
TEST_F(RegistryTest, WriteFailureDescriptionShowsTheValueAsText) {
    struct Case {
        SettingValue vValue;
        const char* sShown;
    };
    const Case kCases[] = {{std::int32_t{-42}, "-42"}, {std::int16_t{7}, "7"}, {Bytes{1, 0xFF}, "01 FF"}, {{}, ""}};
    for (const Case& c : kCases) {
        cRegistry cR = At("K", "V");
        const Error e = RaisedBy([&] { cR.SetValue(c.vValue); });
        EXPECT_EQ(std::string(e.what()),
                  std::string("Failed to set registry value Key: '-2147483647',Section: 'K',Key: 'V' to value: '") +
                      c.sShown + "'");
    }
}

// What happens depends on the type asked for: a string written as REG_BINARY raises 26001 with an
// empty text and leaves no key behind, while a string or bytes written as a number are passed over
// silently, and an existing value stays as it was.
TEST_F(RegistryTest, TypeMismatchedWrites) {
    {
        cRegistry cR = At(kTestKey, "Bin");
        cR.SetValueType(REG_BINARY);
        const Error e = RaisedBy([&] { cR.SetValue("not bytes"); });
        EXPECT_EQ(e.Number(), 26001);
        EXPECT_STREQ(e.what(), "");
        EXPECT_FALSE(cR.KeyExists());
    }
    {
        // A string written as REG_DWORD writes nothing and raises nothing.
        Put(kTestKey, "Number", REG_DWORD, std::int32_t{5});
        Put(kTestKey, "Number", REG_DWORD, "12");
        Put(kTestKey, "Other", REG_DWORD_BIG_ENDIAN, Bytes{1});
        cRegistry cR = At(kTestKey, "Number");
        EXPECT_EQ(cR.Value(), SettingValue(std::int32_t{5}));
        cR.SetValueKey("Other");
        EXPECT_TRUE(cR.Value().IsEmpty());
    }
}

// The second Put finds the key and value made by the first, so 3 replaces 4 and no second entry
// appears. Enumeration then gives the spelling used at creation, not the one used last.
TEST_F(RegistryTest, NamesCompareWithoutAsciiCase) {
    Put("Software\\Corvantis\\Tintorel", "MaxCount", REG_DWORD, std::int32_t{4});
    Put("SOFTWARE\\corvantis\\TINTOREL", "MAXCOUNT", REG_DWORD, std::int32_t{3});
    cRegistry cR = At("software\\Corvantis\\tintorel", "maxcount");
    EXPECT_EQ(cR.Value(), SettingValue(std::int32_t{3}));

    std::vector<std::string> sNames;
    std::int32_t lCount = 0;
    cR.EnumerateValues(sNames, lCount);
    EXPECT_EQ(sNames, std::vector<std::string>{"MaxCount"}) << "one value, with the case it was created with";
    cR.SetSectionKey("Software");
    cR.EnumerateSections(sNames, lCount);
    EXPECT_EQ(sNames, std::vector<std::string>{"Corvantis"});

    // Only ASCII letters fold: "Ä" and "ä" are two names.
    Put(kTestKey, "Ä", REG_SZ, "upper");
    Put(kTestKey, "ä", REG_SZ, "lower");
    EXPECT_EQ(At(kTestKey, "Ä").Value(), SettingValue("upper"));
    EXPECT_EQ(At(kTestKey, "ä").Value(), SettingValue("lower"));
}

// Creating a key also creates its missing parents. Paths are compared without regard to case, and
// one trailing backslash is accepted.
TEST_F(RegistryTest, KeysNestAndExistOnTheirOwn) {
    cRegistry cR = At("Software\\A\\B\\C");
    EXPECT_FALSE(cR.KeyExists());
    EXPECT_TRUE(cR.CreateKey());
    for (const char* sPath : {"Software", "Software\\A", "Software\\A\\B", "Software\\A\\B\\C", "software\\a\\b\\c\\"}) {
        EXPECT_TRUE(At(sPath).KeyExists()) << sPath;
    }
    EXPECT_TRUE(At("").KeyExists()) << "the root itself";
    // C exists under B but not directly under A, so a lookup that matched the last name alone
    // would fail here.
    EXPECT_FALSE(At("Software\\A\\C").KeyExists());

    // Starts with leftover content to show that both outputs are overwritten, even when nothing is
    // found.
    std::vector<std::string> sNames{"stale"};
    std::int32_t lCount = 9;
    EXPECT_TRUE(cR.EnumerateValues(sNames, lCount));
    EXPECT_EQ(lCount, 0) << "a created key holds no values";
    EXPECT_TRUE(sNames.empty());
}

// A key with subkeys is not deleted, whereas a leaf goes together with its values. Most failures
// here share the number 26001, so the text is what tells a missing key from a missing value.
TEST_F(RegistryTest, DeletingKeysAndValues) {
    Put("Software\\T\\Parent\\Child", "V", REG_SZ, "x");
    Put("Software\\T\\Leaf", "V", REG_SZ, "x");

    const Error eMissing = RaisedBy([] { At("Software\\T\\Gone").DeleteKey(); });
    EXPECT_EQ(eMissing.Number(), 26001);
    EXPECT_STREQ(eMissing.what(), "Failed to delete registry Key: '-2147483647',Section: 'Software\\T\\Gone");

    const Error eHasSubKeys = RaisedBy([] { At("Software\\T\\Parent").DeleteKey(); });
    EXPECT_EQ(eHasSubKeys.Number(), 26001);
    EXPECT_TRUE(At("Software\\T\\Parent\\Child").KeyExists());

    EXPECT_TRUE(At("Software\\T\\Leaf").DeleteKey());
    EXPECT_FALSE(At("Software\\T\\Leaf").KeyExists());
    // The key is made again on purpose: reading V from a missing key would give an empty value
    // anyway and prove nothing about whether the old value was removed.
    Put("Software\\T\\Leaf", "Other", REG_SZ, "y");
    EXPECT_TRUE(At("Software\\T\\Leaf", "V").Value().IsEmpty()) << "the key's values went with it";

    const Error eNoKey = RaisedBy([] { At("Software\\T\\Gone", "V").DeleteValue(); });
    EXPECT_EQ(eNoKey.Number(), 26001);
    EXPECT_STREQ(eNoKey.what(), "Failed to open key '-2147483647',Section: 'Software\\T\\Gone' for delete access");

    const Error eNoValue = RaisedBy([] { At("Software\\T\\Leaf", "Nope").DeleteValue(); });
    EXPECT_EQ(eNoValue.Number(), 26001);
    EXPECT_STREQ(eNoValue.what(), "Failed to delete registry Key: '-2147483647',Section: 'Software\\T\\Leaf',Key: 'Nope");

    EXPECT_TRUE(At("Software\\T\\Leaf", "OTHER").DeleteValue());
    EXPECT_TRUE(At("Software\\T\\Leaf", "Other").Value().IsEmpty());
}

// Names come back in the order they were created. From Zeta, alpha, Mid, replacing alpha keeps its
// place even though its type changes, deleting Mid closes the gap, and New goes to the end.
TEST_F(RegistryTest, EnumerationKeepsCreationOrder) {
    for (const char* sName : {"Zeta", "alpha", "Mid"}) Put(kTestKey, sName, REG_SZ, "x");
    Put(kTestKey, "alpha", REG_DWORD, std::int32_t{1});   // replaced: keeps its place
    At(kTestKey, "Mid").DeleteValue();
    Put(kTestKey, "New", REG_SZ, "x");
    // Created as b, A, c, an order that sorting with or without regard to case would change, so a
    // sorted result can't pass.
    for (const char* sKey : {"Software\\E\\b", "Software\\E\\A", "Software\\E\\c"}) At(sKey).CreateKey();

    std::vector<std::string> sNames;
    std::int32_t lCount = 0;
    cRegistry cR = At(kTestKey);
    EXPECT_TRUE(cR.EnumerateValues(sNames, lCount));
    EXPECT_EQ(sNames, (std::vector<std::string>{"Zeta", "alpha", "New"}));
    EXPECT_EQ(lCount, 3);

    cR.SetSectionKey("Software\\E");
    EXPECT_TRUE(cR.EnumerateSections(sNames, lCount));
    EXPECT_EQ(sNames, (std::vector<std::string>{"b", "A", "c"}));
    EXPECT_EQ(lCount, 3);

    cR.SetSectionKey("Software\\E\\b");
    EXPECT_TRUE(cR.EnumerateSections(sNames, lCount));
    EXPECT_EQ(lCount, 0);
    // A missing key enumerates just like an empty one, with true and a count of 0. To tell the two
    // apart a caller has to ask KeyExists.
    cR.SetSectionKey("Software\\Missing");
    EXPECT_TRUE(cR.EnumerateSections(sNames, lCount));
    EXPECT_TRUE(cR.EnumerateValues(sNames, lCount));
    EXPECT_EQ(lCount, 0);
    EXPECT_TRUE(sNames.empty());
}

// With no valid root, KeyExists answers false while CreateKey and SetValue raise.
TEST_F(RegistryTest, RootsAndPathsOutsideTheModelAreRefused) {
    {
        cRegistry cR = At("Software\\X", "V", 0);   // root 0: the state of a new instance
        EXPECT_FALSE(cR.KeyExists());
        const Error eCreate = RaisedBy([&] { cR.CreateKey(); });
        EXPECT_EQ(eCreate.Number(), 26001);
        EXPECT_STREQ(eCreate.what(), "Failed to create registry Key: 'Software\\X");
        // A valid type, so the write gets past the type check and fails on the root. That is why
        // the number is 26001 and not the one for an unsupported type.
        cR.SetValueType(REG_SZ);
        const Error eWrite = RaisedBy([&] { cR.SetValue("v"); });
        EXPECT_EQ(eWrite.Number(), 26001) << "the key cannot be opened";
        EXPECT_STREQ(eWrite.what(), "Failed to set registry value Key: '0',Section: 'Software\\X',Key: 'V' to value: 'v'");
    }
    // Names between backslashes may have up to 255 characters and must not be empty, so a doubled
    // or leading backslash is refused while the trailing one accepted earlier is not. The last
    // line of the test checks the longest allowed name, 255, against the 256 refused here.
    const std::string sLongName(256, 'k');
    for (const std::string& sPath : {std::string("Software\\\\X"), std::string("\\Software"), "Software\\" + sLongName}) {
        cRegistry cR = At(sPath);
        EXPECT_EQ(RaisedBy([&] { cR.CreateKey(); }).Number(), 26001) << sPath;
        EXPECT_FALSE(cR.KeyExists()) << sPath;
    }
    EXPECT_TRUE(At("Software\\" + std::string(255, 'k')).CreateKey());
}

// Quotes, comment marks and format signs are used as key name, value name and data at once, and
// must come back unchanged. The texts hold no backslash, so each makes exactly one key under
// Software, which gives the count of 5.
TEST_F(RegistryTest, UserTextNeverChangesAStatement) {
    const std::string kHostile[] = {"'; DROP TABLE reg_values; --", "\" OR 1=1 --", "%s%n", "a'b\"c", "Robert'); --"};
    for (const std::string& sText : kHostile) {
        Put("Software\\" + sText, sText, REG_SZ, sText);
    }
    // Reading starts after the last write, so damage that a later text did to an earlier row would
    // be seen as well.
    for (const std::string& sText : kHostile) {
        EXPECT_EQ(At("Software\\" + sText, sText).Value(), SettingValue(sText)) << sText;
    }
    std::vector<std::string> sNames;
    std::int32_t lCount = 0;
    At("Software").EnumerateSections(sNames, lCount);
    EXPECT_EQ(lCount, 5);
}

// An extension gets a leading dot and points to the class name; both receive the same open
// command. The object is left aimed at the last value written, which is why its properties are
// checked before anything else.
TEST_F(RegistryTest, CreateEXEAssociationWritesTheFiveDefaults) {
    cRegistry cR;
    // A new object holds type 0, which SetValue refuses, so the type is chosen before the call.
    cR.SetValueType(REG_SZ);
    cR.CreateEXEAssociation("/usr/bin/tintorel", "Tintorel.Picture", "Tintorel picture", "tnp", 2);
    EXPECT_EQ(cR.ClassKey(), HKEY_CLASSES_ROOT);
    EXPECT_EQ(cR.SectionKey(), "Tintorel.Picture\\DefaultIcon");
    EXPECT_EQ(cR.ValueKey(), "");

    const std::string sCommand = "/usr/bin/tintorel \"%1\"";
    const std::pair<const char*, std::string> kExpected[] = {
        {".tnp", "Tintorel.Picture"},
        {".tnp\\shell\\open\\command", sCommand},
        {"Tintorel.Picture", "Tintorel picture"},
        {"Tintorel.Picture\\shell\\open\\command", sCommand},
        {"Tintorel.Picture\\DefaultIcon", "/usr/bin/tintorel,2"},
    };
    for (const auto& [sSection, sData] : kExpected) {
        cRegistry cRead = At(sSection, "", HKEY_CLASSES_ROOT);
        EXPECT_EQ(cRead.Value(), SettingValue(sData)) << sSection;
        EXPECT_EQ(cRead.ValueType(), REG_SZ) << sSection << ": a single \"%\" stays REG_SZ";
    }
    EXPECT_FALSE(At(".tnp").KeyExists()) << "nothing under HKEY_CURRENT_USER";

    // An icon index of -1 writes no DefaultIcon key, so the object ends on the open command
    // instead. With index 2 the icon text was the program path followed by ",2".
    cRegistry cNoIcon;
    cNoIcon.SetValueType(REG_SZ);
    cNoIcon.CreateEXEAssociation("/opt/t", "Other.Class", "Other", "oth", -1);
    EXPECT_EQ(cNoIcon.SectionKey(), "Other.Class\\shell\\open\\command");
    EXPECT_FALSE(At("Other.Class\\DefaultIcon", "", HKEY_CLASSES_ROOT).KeyExists());
}

// An exception leaving the callback undoes its writes and reaches the caller unchanged. The key
// created by the first write is undone too.
TEST_F(RegistryTest, TransactCommitsTogetherOrNotAtAll) {
    cRegistry cR = At(kTestKey);
    EXPECT_THROW(cR.Transact([&] {
        cR.SetValueKey("First");
        cR.SetValueType(REG_SZ);
        cR.SetValue("1");
        throw std::runtime_error("stopped half-way");
    }),
                 std::runtime_error);
    EXPECT_FALSE(cR.KeyExists()) << "rolled back, the key included";

    cR.Transact([&] {
        cR.SetValueType(REG_SZ);
        cR.SetValueKey("First");
        cR.SetValue("1");
        // A failed write undoes only itself as long as the callback catches the error: the "1"
        // stored before it and the "2" stored after it are both committed. Letting the Error
        // escape would end the whole transaction, as in the block above.
        cR.SetValueType(0);   // this write fails on its own; the caller carries on
        EXPECT_THROW(cR.SetValue("lost"), Error);
        cR.SetValueType(REG_SZ);
        cR.SetValueKey("Second");
        cR.SetValue("2");
        cR.SetValueKey("First");
        EXPECT_EQ(cR.Value(), SettingValue("1")) << "reads inside see the writes";
    });
    EXPECT_EQ(At(kTestKey, "First").Value(), SettingValue("1"));
    EXPECT_EQ(At(kTestKey, "Second").Value(), SettingValue("2"));

    // The key exists and the type is valid, so the snapshot is the one reason for the write to
    // fail. The error is caught inside the callback, and the value is looked up afterwards to
    // confirm that nothing was stored.
    cR.Snapshot([&] {
        cR.SetValueKey("Third");
        cR.SetValueType(REG_SZ);
        EXPECT_THROW(cR.SetValue("3"), Error) << "a snapshot only reads";
    });
    EXPECT_TRUE(At(kTestKey, "Third").Value().IsEmpty());
}

}  // namespace
}  // namespace tintorel
