// SPDX-License-Identifier: GPL-3.0-or-later
#include "ActionTab.h"

#include "PowerPanel.h"
#include "RunLog.h"
#include "Pictures.h"
#include "model/Scenario.h"

#include <iterator>

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

tActionTab::tActionTab(QWidget *tab, QWidget *window) : QObject(tab)
{
    auto *layout = new QVBoxLayout(tab);
    // The run buttons on a row of their own, so that Stop stays in view at
    // the window's smallest width; the log's buttons on the row under them.
    auto *runs = new QHBoxLayout;
    auto *top = new QHBoxLayout;
    auto *files = new QVBoxLayout;
    btnClearLog_ = new QPushButton(QStringLiteral("clear"), tab);
    btnClearLog_->setObjectName(QStringLiteral("btnClearLog"));
    btnSaveLog_ = new QPushButton(QStringLiteral("save log to file"), tab);
    btnSaveLog_->setObjectName(QStringLiteral("btnSaveLog"));
    btnSaveReport_ = new QPushButton(QStringLiteral("save report\u2026"), tab);
    btnSaveReport_->setObjectName(QStringLiteral("btnSaveReport"));
    btnSaveReport_->setToolTip(QStringLiteral("save a design report as PDF or HTML (Ctrl+R)"));
    files->addWidget(btnClearLog_);
    files->addWidget(btnSaveLog_);
    top->addLayout(files);
    top->addWidget(btnSaveReport_, 0, Qt::AlignBottom);
    top->addStretch(1);

    ckbxVerbose_ = new QCheckBox(QStringLiteral("verbose"), tab);
    ckbxVerbose_->setObjectName(QStringLiteral("ckbxVerbose"));
    btnFindBestTrial_ = new QPushButton(QStringLiteral("find best trial"), tab);
    btnFindBestTrial_->setObjectName(QStringLiteral("btnFindBestTrial"));
    QFont larger = window->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.4);
    btnFindBestTrial_->setFont(larger);
    const int snailHeight = QFontMetrics(larger).height() + 6;
    btnFindBestTrial_->setIcon(QIcon(pictures::Snail(snailHeight, window->devicePixelRatioF())));
    btnFindBestTrial_->setIconSize(QSize(snailHeight * 3 / 2, snailHeight));
    btnOneTrial_ = new QPushButton(QString::fromStdString(OneTrialCaption(1000)), tab);
    btnOneTrial_->setObjectName(QStringLiteral("btnOneTrial"));
    btnStop_ = new QPushButton(tab);
    btnStop_->setObjectName(QStringLiteral("btnStop"));
    btnStop_->setAccessibleName(QStringLiteral("stop"));
    const int stopSize = snailHeight + 8;
    btnStop_->setIcon(QIcon(pictures::StopSign(stopSize, window->devicePixelRatioF())));
    btnStop_->setIconSize(QSize(stopSize, stopSize));
    btnStop_->setToolTip(QStringLiteral("stop the search (Esc)"));
    btnFindBestTrial_->setToolTip(QStringLiteral("find best trial (F5)"));
    btnOneTrial_->setToolTip(QStringLiteral("one trial of the maximum length (F6)"));
    btnClearLog_->setToolTip(QStringLiteral("clear the log (Ctrl+L)"));
    btnSaveLog_->setToolTip(QStringLiteral("save log to file (Ctrl+S)"));
    // Each key acts as a click on its button: the focus moves to the button
    // first, so an input being typed in is captured as a click would. A
    // button disabled while a run is active takes no key either.
    const struct {
        QKeySequence key;
        QPushButton *button;
    } keys[] = {{QKeySequence(Qt::Key_F5), btnFindBestTrial_},          {QKeySequence(Qt::Key_F6), btnOneTrial_},
                {QKeySequence(Qt::Key_Escape), btnStop_},               {QKeySequence(Qt::CTRL | Qt::Key_S), btnSaveLog_},
                {QKeySequence(Qt::CTRL | Qt::Key_L), btnClearLog_},     {QKeySequence(Qt::CTRL | Qt::Key_R), btnSaveReport_}};
    for (const auto &entry : keys) {
        auto *shortcut = new QShortcut(entry.key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QPushButton *button = entry.button;
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (!button->isEnabled())
                return;
            if (button != button->window()->focusWidget() && button->focusPolicy() != Qt::NoFocus)
                button->setFocus(Qt::ShortcutFocusReason);
            button->click();
        });
    }
    runs->addWidget(btnFindBestTrial_);
    runs->addWidget(btnOneTrial_);
    runs->addWidget(btnStop_);
    runs->addStretch(1);
    top->addWidget(ckbxVerbose_);
    layout->addLayout(runs);
    layout->addLayout(top);

    // The log keeps the top; the power chart below it gets as much room as
    // the user gives it, down to none.
    auto *splitter = new QSplitter(Qt::Vertical, tab);
    splitter->setObjectName(QStringLiteral("splitterAction"));
    // The log in a column of its own, the splitter's first pane.
    auto *logColumn = new QWidget(splitter);
    auto *logLayout = new QVBoxLayout(logColumn);
    logLayout->setContentsMargins(0, 0, 0, 0);
    lbxLog_ = new QListView(logColumn);
    lbxLog_->setObjectName(QStringLiteral("lbxLog"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(true);
    lbxLog_->setFont(fixed);
    // Seven lines at least, on a small screen too: the tab scrolls instead.
    lbxLog_->setMinimumHeight(7 * QFontMetrics(fixed).lineSpacing() + 2 * lbxLog_->frameWidth() + 4);
    logLayout->addWidget(lbxLog_, 1);
    powerPanel_ = new tPowerPanel(splitter);
    splitter->addWidget(logColumn);
    splitter->addWidget(powerPanel_);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, true);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    runLog_ = new tRunLog(lbxLog_, this);
    // Tab follows the reading order: the run buttons' row, the log's
    // buttons under it, the log, then the power panel.
    QWidget *order[] = {btnFindBestTrial_, btnOneTrial_, btnStop_, btnClearLog_, btnSaveLog_,
                        btnSaveReport_, ckbxVerbose_, lbxLog_};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}
