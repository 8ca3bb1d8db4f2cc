#pragma once

#include <cstdint>
#include <string>

#include <QObject>
#include <QString>

#include "host/qt/QtShell.h"

namespace tintorel {

// Opens web addresses with the desktop's opener program, started as a process of its own so
// that the window never waits for it. Like QtShellOpener it carries out only the verb "open"
// on an http or https address, and refuses anything else with SE_ERR_ACCESSDENIED. Starting
// counts as success; when the opener cannot be started, or ends with a failing exit status
// (no browser found), Failed is raised later from the event loop. The opener's own output is
// discarded, so nothing reaches the program's.
class BrowserOpener : public QObject, public hostqt::ShellOpener {
    Q_OBJECT
public:
    explicit BrowserOpener(QObject* pParent = nullptr);
    // Openers still running are let go, not killed: the browser they started stays open.
    ~BrowserOpener() override;

    // The program started with the address as its one argument ("xdg-open").
    void SetProgram(const QString& sProgram) { m_sProgram = sProgram; }
    const QString& Program() const { return m_sProgram; }

    std::int32_t Execute(QWidget* pOwner, const std::string& sOperation, const std::string& sFile,
                         const std::string& sParameters, const std::string& sDirectory,
                         std::int32_t eShowCmd) override;

signals:
    void Failed();

private:
    QString m_sProgram = QStringLiteral("xdg-open");
};

}  // namespace tintorel
