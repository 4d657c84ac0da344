// Runs a script in a browser's page and waits for its value.
#pragma once

#include "viewer/ui/NavigatorPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Whether the view's renderer process has ended: its scripts answer no more
// (the test has already failed, naming it), so the helpers stop waiting.
inline bool rendererEnded(QWebEngineView *browser) {
    const auto *line = browser->findChild<TRendererEndLine *>();
    return line && line->RendererEnded();
}

// The script's value; a script that fails gives null, and so does one whose
// page went away before it answered (a wait asks again). It runs in the
// application's own world, beside the workstation's scripts, so it works
// whether or not the page may run scripts of its own; what it clicks is a
// script's click, not the user's.
inline QVariant runPageScript(QWebEngineView *browser, const QString &script) {
    if (rendererEnded(browser))
        return {};
    const QByteArray json = QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact);
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    browser->page()->runJavaScript(
        QStringLiteral("(function(){ try { return eval(%1[0]); } catch (e) { return null; } })()")
            .arg(QString::fromUtf8(json)),
        QWebEngineScript::ApplicationWorld, [answer](const QVariant &value) {
            *answer = {value, true};
        });
    if (!QTest::qWaitFor([&] { return answer->second || rendererEnded(browser); }, 5000))
        return {};
    return answer->first;
}

// The value of a script run in the application's own world, where the
// workstation's scripts run: it works whether or not the page may run scripts.
inline QVariant runOwnWorldScript(QWebEngineView *browser, const QString &script) {
    if (rendererEnded(browser))
        return {};
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                   [answer](const QVariant &value) {
                                       *answer = {value, true};
                                   });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->second || rendererEnded(browser); }, 10000))
        << script.toStdString();
    return answer->first;
}

// Clicks the first element the selector finds with the mouse, as a user
// does; false when the page has no such element in view.
inline bool clickElement(QWebEngineView *browser, const QString &selector) {
    const QByteArray json = QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact);
    const QVariantList box =
        runOwnWorldScript(
            browser, QStringLiteral("(function(){ var e = document.querySelector(%1[0]);"
                                    " if (!e) return []; var r = e.getBoundingClientRect();"
                                    " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                         .arg(QString::fromUtf8(json)))
            .toList();
    QWidget *target = browser->focusProxy();
    if (box.size() != 2 || !target)
        return false;
    const QPoint at(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    return true;
}
