// Runs a script in a browser's page and waits for its value.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// The script's value; a script that fails gives null.
inline QVariant runPageScript(QWebEngineView *browser, const QString &script) {
    const QByteArray json = QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact);
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    browser->page()->runJavaScript(
        QStringLiteral("(function(){ try { return eval(%1[0]); } catch (e) { return null; } })()")
            .arg(QString::fromUtf8(json)),
        [answer](const QVariant &value) {
            *answer = {value, true};
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->second; }, 10000)) << script.toStdString();
    return answer->first;
}
