// Runs one suite of the dialog tests, named by the first argument (all suites without one);
// the other arguments go to QTest. Every run gets a settings file of its own.

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

// Picks one suite by name from a table of runner functions, or runs them all in turn, after
// pointing the settings variable into a temporary folder that lasts until main returns. The exit
// code is what the chosen runner returns, or the sum over all runners.
int RunNewSizeTests(int argc, char** argv);
int RunAddNoiseTests(int argc, char** argv);
int RunColouriseTests(int argc, char** argv);
int RunPaletteTests(int argc, char** argv);
int RunCombinationTests(int argc, char** argv);
int RunCustomFilterTests(int argc, char** argv);
int RunAboutTests(int argc, char** argv);
int RunTextFitTests(int argc, char** argv);
int RunQualityTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir cSettings;
    qputenv("TINTOREL_SETTINGS", QFile::encodeName(cSettings.filePath(QStringLiteral("settings.sqlite"))));

    const std::map<std::string, std::function<int(int, char**)>> suites = {
        {"NewSize", RunNewSizeTests},         {"AddNoise", RunAddNoiseTests},
        {"Colourise", RunColouriseTests},     {"Palette", RunPaletteTests},
        {"Combination", RunCombinationTests}, {"CustomFilter", RunCustomFilterTests},
        {"About", RunAboutTests},             {"TextFit", RunTextFitTests},
        {"Quality", RunQualityTests}};
    // Copied after QApplication is built, because its constructor removes the arguments it
    // recognises from argc and argv.
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1) {
        const auto it = suites.find(argv[1]);
        if (it != suites.end()) {
            // QTest would take the suite name for a test function. "Quality -v2" thus reaches the
            // runner as the program name and "-v2", a count of 2.
            args.erase(args.begin() + 1);
            return it->second(static_cast<int>(args.size()), args.data());
        }
    }
    int iFailed = 0;
    for (const auto& [sName, run] : suites) iFailed += run(static_cast<int>(args.size()), args.data());
    return iFailed;
}
