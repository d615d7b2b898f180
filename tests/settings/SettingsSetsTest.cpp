// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "model/Error.h"
#include "settings/RegFormat.h"
#include "settings/SettingsSets.h"

#include "ErrorOf.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

class SettingsSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarvel-store-XXXXXX";
        folder = ::mkdtemp(pattern);
        store = std::make_unique<tSettingsStore>(folder + "/Orwen/Tavelin.reg");
        store->SetNoticeHandler([this](const std::string &text) { notices.push_back(text); });
    }
    void TearDown() override { std::filesystem::remove_all(folder); }


    std::string folder;
    std::unique_ptr<tSettingsStore> store;
    std::vector<std::string> notices;
};

TEST_F(SettingsSetsTest, EveryValueSurvivesARoundTripBitForBit)
{
    tParameterValues values = MakeValues({{tParam::RandomizedOD, -7}, {tParam::MaximumTrialLength, 2147483647},
                                          {tParam::HazardInitialLead, -1000}, {tParam::RelativeRisk, 0.1 + 0.2},
                                          {tParam::LTFUMagnitude, 5e-324}, {tParam::DropInSteepness, 999.9999999999999}});
    settings::StoreSettingsSet(*store, "Alpha", values);
    tParameterValues restored = MakeValues({});
    settings::RestoreSettingsSet(*store, "ALPHA", restored);
    for (const auto &info : Parameters()) {
        if (info.kind == tParamKind::Whole)
            EXPECT_EQ(restored.WholeValue(info.id), values.WholeValue(info.id)) << info.storedName;
        else {
            const double a = restored.RealValue(info.id), b = values.RealValue(info.id);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << info.storedName;
        }
    }
    EXPECT_EQ(settings::ListSettingsSets(*store), std::vector<std::string>{"Alpha"});
    // The file is the registry editor's, private to the user.
    const std::string bytes = ReadAll(store->path());
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    struct stat info {};
    ::stat(store->path().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ::stat((folder + "/Orwen").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsSetsTest, FirstStartWritesDemoAndLastSessionOnce)
{
    const tParameterValues initial;
    EXPECT_TRUE(settings::EnsureStartingSets(*store, initial));
    EXPECT_EQ(settings::ListSettingsSets(*store), (std::vector<std::string>{"(from last session)", "demo"}));
    const tRegistryTree tree = store->Read();
    const tRegKey *demo = tree.Find(std::string(settings::kBaseKey) + "\\demo");
    const tRegKey *last = tree.Find(std::string(settings::kBaseKey) + "\\(from last session)");
    ASSERT_TRUE(demo && last);
    EXPECT_EQ(demo->values(), last->values());
    // The seventeen scenario values, then the significance level and target power.
    EXPECT_EQ(demo->values().size(), 19u);
    EXPECT_EQ(demo->Value("HazardInitialLead")->data, (std::vector<uint8_t>{0x18, 0xfc, 0xff, 0xff}));
    const std::string before = ReadAll(store->path());
    EXPECT_FALSE(settings::EnsureStartingSets(*store, initial));
    EXPECT_EQ(ReadAll(store->path()), before);
}

TEST_F(SettingsSetsTest, RestoreStopsAtAMissingOrMalformedValue)
{
    struct Case {
        const char *name;
        std::function<void(tRegKey &)> spoil;
        const char *error;
    };
    const Case cases[] = {
        {"missing", [](tRegKey &k) { k.DeleteValue("RelativeRisk"); }, "Failed to get data for 'RelativeRisk'"},
        {"integer", [](tRegKey &k) { k.SetValue({"RelativeRisk", kRegDword, {1, 0, 0, 0}}); },
         "Invalid data type for 'RelativeRisk'"},
        {"short real", [](tRegKey &k) { k.SetValue({"RelativeRisk", kRegBinary, {1, 2, 3}}); },
         "Invalid data type for 'RelativeRisk'"},
        {"long real", [](tRegKey &k) { k.SetValue({"RelativeRisk", kRegBinary, std::vector<uint8_t>(9, 0)}); },
         "Failed to get data for 'RelativeRisk'"},
        {"long integer", [](tRegKey &k) { k.SetValue({"CensorAfter", kRegBinary, std::vector<uint8_t>(8, 0)}); },
         "Failed to get data for 'CensorAfter'"},
        // Reals that no input can hold: NaN, a signalling NaN, both infinities.
        {"NaN", [](tRegKey &k) { k.SetValue({"RelativeRisk", kRegBinary, {0, 0, 0, 0, 0, 0, 0xf8, 0x7f}}); },
         "Invalid data type for 'RelativeRisk'"},
        {"signalling NaN", [](tRegKey &k) { k.SetValue({"LTFUSteepness", kRegBinary, {1, 0, 0, 0, 0, 0, 0xf0, 0x7f}}); },
         "Invalid data type for 'LTFUSteepness'"},
        {"infinity", [](tRegKey &k) { k.SetValue({"HazardFinalMagnitude", kRegBinary, {0, 0, 0, 0, 0, 0, 0xf0, 0x7f}}); },
         "Invalid data type for 'HazardFinalMagnitude'"},
        {"minus infinity", [](tRegKey &k) { k.SetValue({"RelativeRisk", kRegBinary, {0, 0, 0, 0, 0, 0, 0xf0, 0xff}}); },
         "Invalid data type for 'RelativeRisk'"},
    };
    for (const auto &c : cases) {
        settings::StoreSettingsSet(*store, "s", MakeValues({{tParam::RandomizedOD, 55}, {tParam::RelativeRisk, 0.5}}));
        tRegistryTree tree = store->Read();
        c.spoil(*tree.Find(std::string(settings::kBaseKey) + "\\s"));
        store->Write(tree);
        tParameterValues target;
        EXPECT_EQ(ErrorOf([&] { settings::RestoreSettingsSet(*store, "s", target); }), c.error) << c.name;
        if (std::string(c.error).find("RelativeRisk") != std::string::npos) {
            EXPECT_EQ(target.WholeValue(tParam::RandomizedOD), 55) << "the sixteen values before were set";
        }
    }
    tParameterValues untouched = MakeValues({{tParam::RandomizedOD, 3}});
    settings::RestoreSettingsSet(*store, "not stored", untouched);
    EXPECT_EQ(untouched.WholeValue(tParam::RandomizedOD), 3);
}

// The significance level and target power travel with a set; a set written
// before they existed restores with their defaults and without an error.
TEST_F(SettingsSetsTest, PowerSettingsTravelWithASetAndDefaultWhenMissing)
{
    tParameterValues values;
    values.SetPowerSettings({0.01, 0.9});
    settings::StoreSettingsSet(*store, "planned", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "planned", restored);
    EXPECT_EQ(restored.PowerSettings().alpha, 0.01);
    EXPECT_EQ(restored.PowerSettings().targetPower, 0.9);

    tRegistryTree tree = store->Read();
    tRegKey *key = tree.Find(std::string(settings::kBaseKey) + "\\planned");
    ASSERT_NE(key, nullptr);
    key->DeleteValue("SignificanceLevel");
    key->SetValue({"TargetPower", kRegDword, {1, 0, 0, 0}});
    store->Write(tree);
    settings::RestoreSettingsSet(*store, "planned", restored);
    EXPECT_EQ(restored.PowerSettings().alpha, 0.05);
    EXPECT_EQ(restored.PowerSettings().targetPower, 0.8);
}

// Interim analyses travel with a set; a set without them (any set written
// before they existed) restores with none and without an error, and a fixed
// design writes no value of theirs.
TEST_F(SettingsSetsTest, InterimAnalysesTravelWithASetWhenThereAreAny)
{
    tParameterValues values;
    settings::StoreSettingsSet(*store, "fixed", values);
    EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\fixed")->values().size(), 19u);
    tSequentialSettings sequential;
    sequential.byInformation = false;
    sequential.interims = {400, 900};
    sequential.spendingKind = 2;
    sequential.spendingParameter = -4;
    values.WriteSequentialSettings(sequential);
    settings::StoreSettingsSet(*store, "looks", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "looks", restored);
    EXPECT_EQ(restored.SequentialSettings(), sequential);
    // Spending on deaths is one more value, only when chosen.
    const size_t plain = store->Read().Find(std::string(settings::kBaseKey) + "\\looks")->values().size();
    sequential.spendOnDeaths = true;
    values.WriteSequentialSettings(sequential);
    settings::StoreSettingsSet(*store, "looks", values);
    EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\looks")->values().size(), plain + 1);
    settings::RestoreSettingsSet(*store, "looks", restored);
    EXPECT_EQ(restored.SequentialSettings(), sequential);
    settings::RestoreSettingsSet(*store, "fixed", restored);
    EXPECT_TRUE(restored.SequentialSettings().interims.empty());
}

// How the design tests travels with its interims: one-sided, the futility
// family, binding and the margin come back as stored; the default test
// writes no value of its own; a stored test the window could not have made
// (futility of a two-sided design, a margin out of range) reads as the
// default.
TEST_F(SettingsSetsTest, TheDesignsTestTravelsWithItsInterims)
{
    tParameterValues values;
    tSequentialSettings sequential;
    sequential.interims = {0.4, 0.7};
    values.WriteSequentialSettings(sequential);
    settings::StoreSettingsSet(*store, "two-sided", values);
    const size_t plain = store->Read().Find(std::string(settings::kBaseKey) + "\\two-sided")->values().size();
    sequential.futilityKind = 2;
    sequential.futilityParameter = -2.0;
    sequential.binding = true;
    tPowerSettings power;
    power.sided = 1;
    power.margin = 1.15;
    values.WriteSequentialSettings(sequential);
    values.WritePowerSettings(power);
    settings::StoreSettingsSet(*store, "one-sided", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "one-sided", restored);
    EXPECT_EQ(restored.SequentialSettings(), sequential);
    EXPECT_EQ(restored.PowerSettings().sided, 1);
    EXPECT_EQ(restored.PowerSettings().margin, 1.15);
    EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\one-sided")->values().size(), plain + 5);
    settings::RestoreSettingsSet(*store, "two-sided", restored);
    EXPECT_FALSE(restored.SequentialSettings().HasFutility());
    EXPECT_TRUE(restored.PowerSettings().DefaultTest());

    tRegistryTree tree = store->Read();
    tRegKey *key = tree.Find(std::string(settings::kBaseKey) + "\\one-sided");
    key->SetValue({tPowerSettings::kSidedName, kRegDword, {2, 0, 0, 0}});
    store->Write(tree);
    settings::RestoreSettingsSet(*store, "one-sided", restored);
    EXPECT_FALSE(restored.SequentialSettings().HasFutility()) << "futility and a margin belong to one-sided designs";
    EXPECT_TRUE(restored.PowerSettings().DefaultTest());
}

// What each interim tests and fixed futility bounds travel with a one-sided
// design; a set with one missing per interim keeps none of them.
TEST_F(SettingsSetsTest, LooksAndFixedFutilityBoundsTravelWithTheDesign)
{
    tParameterValues values;
    tSequentialSettings sequential;
    sequential.interims = {0.3, 0.6};
    sequential.tests = {2, 0};
    sequential.futilityZ = {0.0, 0.25};
    sequential.binding = true;
    tPowerSettings power;
    power.sided = 1;
    values.WriteSequentialSettings(sequential);
    values.WritePowerSettings(power);
    settings::StoreSettingsSet(*store, "looks", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "looks", restored);
    EXPECT_EQ(restored.SequentialSettings(), sequential);

    tRegistryTree tree = store->Read();
    tree.Find(std::string(settings::kBaseKey) + "\\looks")->DeleteValue("FutilityZ2");
    store->Write(tree);
    settings::RestoreSettingsSet(*store, "looks", restored);
    EXPECT_TRUE(restored.SequentialSettings().futilityZ.empty());
    EXPECT_FALSE(restored.SequentialSettings().binding);
    EXPECT_EQ(restored.SequentialSettings().tests, sequential.tests);
}

// MaxCombo's tests travel as the text written, only when given.
TEST_F(SettingsSetsTest, MaxCombosTestsTravelWithTheSet)
{
    tParameterValues values;
    settings::StoreSettingsSet(*store, "plain", values);
    const size_t plain = store->Read().Find(std::string(settings::kBaseKey) + "\\plain")->values().size();
    tWeightSettings weights;
    weights.combo = "0,0/0,1/1,0";
    values.WriteWeightSettings(weights);
    settings::StoreSettingsSet(*store, "combo", values);
    EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\combo")->values().size(), plain + 1);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "combo", restored);
    EXPECT_EQ(restored.WeightSettings(), weights);
    settings::RestoreSettingsSet(*store, "plain", restored);
    EXPECT_TRUE(restored.WeightSettings().combo.empty());
}

// A second hypothesis travels with its set under its own names (H2.NAME
// each), and a set without one restores none, over one that had it.
TEST_F(SettingsSetsTest, ASecondHypothesisTravelsWithTheSet)
{
    tParameterValues values;
    tSecondSettings second;
    second.kind = "subgroup";
    second.inputs = {{"Share", "0.4"}, {"RelativeRisk", "0.55"}, {"EventMedian", "14m"}};
    second.alphaSplit = "0.8,0.2";
    second.pass = "1,0.5";
    second.useCorrelation = "yes";
    values.WriteSecondSettings(second);
    settings::StoreSettingsSet(*store, "two", values);
    const tRegistryTree tree = store->Read();
    const tRegKey *key = tree.Find(std::string(settings::kBaseKey) + "\\two");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->Value("H2.RelativeRisk") && key->Value("SecondHypothesis") && key->Value("AlphaSplit"));
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "two", restored);
    tSecondSettings back = restored.SecondSettings();
    // The registry keeps its values by name: the inputs come back in that order.
    std::sort(back.inputs.begin(), back.inputs.end());
    std::sort(second.inputs.begin(), second.inputs.end());
    EXPECT_EQ(back, second);
    settings::StoreSettingsSet(*store, "plain", tParameterValues{});
    settings::RestoreSettingsSet(*store, "plain", restored);
    EXPECT_TRUE(restored.SecondSettings().kind.empty());
}

// A one-sided test against a margin is the power settings', kept without
// interims too.
TEST_F(SettingsSetsTest, OneSidedMarginTravelsWithoutInterims)
{
    tParameterValues values;
    tPowerSettings power;
    power.alpha = 0.025;
    power.sided = 1;
    power.margin = 1.3;
    values.WritePowerSettings(power);
    settings::StoreSettingsSet(*store, "ni", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "ni", restored);
    EXPECT_EQ(restored.PowerSettings().sided, 1);
    EXPECT_EQ(restored.PowerSettings().margin, 1.3);
    EXPECT_EQ(restored.PowerSettings().alpha, 0.025);
}

// A delayed effect and the weighted test travel with a set; a set without
// them restores with no delay and the test off.
TEST_F(SettingsSetsTest, DelayedEffectAndWeightedTestTravelWithASet)
{
    tParameterValues values;
    settings::StoreSettingsSet(*store, "plain", values);
    values.WriteEffectSettings({180, 1.3});
    values.WriteWeightSettings({true, 0.5, 2.0});
    settings::StoreSettingsSet(*store, "delayed", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "delayed", restored);
    EXPECT_EQ(restored.EffectSettings(), (tEffectSettings{180, 1.3}));
    EXPECT_EQ(restored.WeightSettings(), (tWeightSettings{true, 0.5, 2.0}));
    settings::RestoreSettingsSet(*store, "plain", restored);
    EXPECT_EQ(restored.EffectSettings(), tEffectSettings{});
    EXPECT_EQ(restored.WeightSettings(), tWeightSettings{});
    EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\plain")->values().size(), 19u);
}

// A pace of recruitment travels with a set as text; a set without it is even
// entry and has the values it always had.
TEST_F(SettingsSetsTest, APaceOfRecruitmentTravelsWithASet)
{
    tParameterValues values;
    settings::StoreSettingsSet(*store, "even", values);
    values.WriteRecruitmentPace(*tRecruitmentPace::Parse("1:90,3:90,6", nullptr));
    settings::StoreSettingsSet(*store, "ramped", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "ramped", restored);
    EXPECT_EQ(restored.RecruitmentPace().Text(), "1:90,3:90,6");
    settings::RestoreSettingsSet(*store, "even", restored);
    EXPECT_TRUE(restored.RecruitmentPace().Even());
    EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\even")->values().size(), 19u);
}

// Hazards in plain terms travel with a set as text, a median and a share
// each under its own name; a set without them has its curves and the values
// it always had; a term edited by hand into no term is an error naming it.
TEST_F(SettingsSetsTest, PlainTermsTravelWithASet)
{
    tParameterValues values;
    settings::StoreSettingsSet(*store, "curves", values);
    tPlainRisks plain;
    plain.event = *tPlainRisk::ParseMedians("10m:6m,14m");
    plain.loss = *tPlainRisk::ParseShare("0.05@1y");
    values.WritePlainRisks(plain);
    settings::StoreSettingsSet(*store, "plain terms", values);
    tParameterValues restored;
    settings::RestoreSettingsSet(*store, "plain terms", restored);
    EXPECT_EQ(restored.PlainRisks(), plain);
    settings::RestoreSettingsSet(*store, "curves", restored);
    EXPECT_EQ(restored.PlainRisks(), tPlainRisks{});
    EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\curves")->values().size(), 19u);

    tRegistryTree tree = store->Read();
    tRegKey *key = tree.Find(std::string(settings::kBaseKey) + "\\plain terms");
    ASSERT_NE(key, nullptr);
    key->SetValue({tPlainRisks::kEventMedianName, kRegSz, {'x', 0, 0, 0}});
    store->Write(tree);
    const std::string error = ErrorOf([&] { settings::RestoreSettingsSet(*store, "plain terms", restored); });
    EXPECT_NE(error.find("EventMedian"), std::string::npos) << error;
}

// Writing over a set replaces it whole: every option turned off since is
// stored as off, and a value no version writes any more is gone.
TEST_F(SettingsSetsTest, WritingOverASetLeavesNothingOfTheOldOne)
{
    tParameterValues on;
    on.WriteEffectSettings({90, 1.2});
    on.WriteWeightSettings({true, 1.0, 0.5});
    on.WriteSequentialSettings({true, {0.3, 0.6}, 2, -2.0});
    on.WritePowerSettings({0.01, 0.9});
    for (const char *name : {"mine", settings::kLastSession}) {
        settings::StoreSettingsSet(*store, name, on);
        tRegistryTree tree = store->Read();
        tree.Find(std::string(settings::kBaseKey) + "\\" + name)->SetValue({"FromAnOlderVersion", kRegDword, {1, 0, 0, 0}});
        store->Write(tree);
        tParameterValues restored;
        settings::RestoreSettingsSet(*store, name, restored);
        EXPECT_EQ(restored.EffectSettings(), on.EffectSettings());
        EXPECT_EQ(restored.WeightSettings(), on.WeightSettings());
        EXPECT_EQ(restored.SequentialSettings(), on.SequentialSettings());

        const tParameterValues off; // every option at its default
        settings::StoreSettingsSet(*store, name, off);
        settings::RestoreSettingsSet(*store, name, restored);
        EXPECT_EQ(restored.EffectSettings(), tEffectSettings{}) << name;
        EXPECT_EQ(restored.WeightSettings(), tWeightSettings{}) << name;
        EXPECT_EQ(restored.SequentialSettings(), tSequentialSettings{}) << name;
        EXPECT_EQ(restored.PowerSettings().alpha, tPowerSettings::kDefaultAlpha) << name;
        EXPECT_EQ(store->Read().Find(std::string(settings::kBaseKey) + "\\" + name)->values().size(), 19u) << name;
    }
}

TEST_F(SettingsSetsTest, DeleteRemovesTheWholeTree)
{
    settings::StoreSettingsSet(*store, "keep", tParameterValues());
    settings::StoreSettingsSet(*store, "nest", tParameterValues());
    // A key under a set, as another program may write it.
    tRegistryTree tree = store->Read();
    tree.Create(std::string(settings::kBaseKey) + "\\nest\\inner");
    store->Write(tree);
    EXPECT_EQ(settings::ListSettingsSets(*store), (std::vector<std::string>{"keep", "nest"}));
    settings::DeleteSettingsSet(*store, "NEST");
    EXPECT_EQ(settings::ListSettingsSets(*store), std::vector<std::string>{"keep"});
    settings::DeleteSettingsSet(*store, "absent");
    EXPECT_EQ(settings::ListSettingsSets(*store), std::vector<std::string>{"keep"});
}

// A store that cannot be read is an error naming it, never "no sets" or
// "no such set".
TEST_F(SettingsSetsTest, AFailedReadIsNoEmptyListOrMissingSet)
{
    // A folder where the file should be: every read fails, for root too.
    ::mkdir((folder + "/Orwen").c_str(), 0700);
    ::mkdir(store->path().c_str(), 0700);
    for (const std::string &error : {ErrorOf([&] { settings::ListSettingsSets(*store); }),
                                     ErrorOf([&] { settings::SetExists(*store, "kept"); })})
        EXPECT_NE(error.find(store->path()), std::string::npos) << error;
}

TEST_F(SettingsSetsTest, UnparseableFileIsMovedAsideAndTheBackupServes)
{
    settings::StoreSettingsSet(*store, "first", tParameterValues());
    settings::StoreSettingsSet(*store, "second", tParameterValues()); // the backup now holds "first" only
    WriteText(store->path(), "this is not a registry file");
    EXPECT_EQ(settings::ListSettingsSets(*store), std::vector<std::string>{"first"});
    ASSERT_EQ(notices.size(), 1u);
    const size_t quote = notices[0].find("moved to \"");
    ASSERT_NE(quote, std::string::npos) << notices[0];
    const std::string aside = notices[0].substr(quote + 10, notices[0].find('"', quote + 10) - quote - 10);
    EXPECT_EQ(ReadAll(aside), "this is not a registry file");

    // Again, with no readable backup: an empty store, and the earlier file kept.
    WriteText(store->path(), "garbage again");
    WriteText(store->backupPath(), "garbage backup");
    EXPECT_TRUE(settings::ListSettingsSets(*store).empty());
    EXPECT_EQ(ReadAll(aside), "this is not a registry file");
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(SettingsSetsTest, FailedWriteLeavesTheOldFile)
{
    settings::StoreSettingsSet(*store, "old", tParameterValues());
    const std::string before = ReadAll(store->path());
    // A file size limit stands in for a full disk.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            settings::StoreSettingsSet(*store, "new", tParameterValues());
        } catch (const tError &e) {
            const std::string text = e.what();
            ::_exit(text.rfind("Failed to set data for 'CensorAfter': cannot write", 0) == 0 &&
                            text.find("File too large") != std::string::npos
                        ? 0
                        : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(store->path()), before);

    tSettingsStore nowhere("/proc/quarvel-cannot-be-here/Orwen/Tavelin.reg");
    EXPECT_EQ(ErrorOf([&] { settings::StoreSettingsSet(nowhere, "x", tParameterValues()); }),
              "Failed to set data for 'CensorAfter': cannot create the folder \"/proc/quarvel-cannot-be-here\": "
              "No such file or directory");
}

} // namespace
