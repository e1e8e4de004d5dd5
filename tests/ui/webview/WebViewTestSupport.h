#pragma once
// The test host of the sign-in view: a window with a stage, the "Processing.."
// notice on it and a full-stage host item, as the screen has; the local service
// on 127.0.0.1; the authorization address the app's sign-in asks for; and the
// page in the sign-in helper, driven as a user does.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QString>
#include <QTest>
#include <cstdint>

#include "PageScript.h"
#include "TestSupport.h"
#include "account/Crypto.h"
#include "core/AppConfig.h"
#include "qt/QtEventLoop.h"
#include "ui/webview/WebSignInView.h"
#include "vantor/service/Service.h"

namespace vantor::ui::webview::test {

extern QString scratchRoot;  // the throwaway HOME and XDG folders of this process

using qt::test::runUntil;

// Every file under the throwaway folders, relative to them.
inline std::vector<std::string> filesLeftOnDisk()
{
    std::vector<std::string> files;
    QDirIterator it(scratchRoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.push_back(QDir(scratchRoot).relativeFilePath(it.next()).toStdString());
    return files;
}

// The app's window with its stage; the view starts this build's sign-in helper, whose window
// sits over the stage.
class Host {
public:
    explicit Host(int width = 480, int height = 800)
    {
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setColor(Qt::white);
        QQmlComponent stage(window.engine());
        stage.setData(R"(
            import QtQuick
            Item {
                Text { objectName: "tipHeader"; text: "Processing.."; anchors.centerIn: parent; z: 10 }
                Item { objectName: "signInHost"; anchors.fill: parent; z: 1000 }
            })",
                      QUrl());
        root.reset(qobject_cast<QQuickItem*>(stage.create()));
        if (!root) throw std::runtime_error(stage.errorString().toStdString());
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, height));
        // Away from the desktop's corner, so that the helper's place says something.
        window.setGeometry(100, 60, width, height);
        window.show();
        host = root->findChild<QQuickItem*>(QStringLiteral("signInHost"));
        view = std::make_unique<WebSignInView>(loop, host, QStringLiteral(VANTOR_SIGNIN_EXE));
        view->setOnAbort([this](platform::SignInView::Abort why) { aborts.push_back(why); });
        page = std::make_unique<PageDriver>(*view);
    }

    ~Host()
    {
        page.reset();
        view.reset();
    }

    void resize(int width, int height)
    {
        window.resize(width, height);
        root->setSize(QSizeF(width, height));
    }

    void open(int width, int height)
    {
        view->open({0, 0, width, height}, [this](const std::string& title) { titles.push_back(title); });
        helper = view->helperPid();
    }

    // The stage on the desktop.
    QRectF stage() const { return {QPointF(window.mapToGlobal(QPoint(0, 0))), QSizeF(root->size())}; }

    bool sawTitle(const std::function<bool(const std::string&)>& match) const
    {
        for (const auto& t : titles)
            if (match(t)) return true;
        return false;
    }

    bool waitForTitleStarting(const std::string& prefix)
    {
        return runUntil([&] { return sawTitle([&](const std::string& t) { return t.rfind(prefix, 0) == 0; }); });
    }

    std::string lastTitleStarting(const std::string& prefix) const
    {
        for (auto it = titles.rbegin(); it != titles.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return *it;
        return {};
    }

    // The helper of the last sign-in has ended.
    bool helperGone()
    {
        return runUntil([&] { return !processAlive(helper); });
    }

    qt::QtEventLoop loop;
    QQuickView window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* host = nullptr;
    std::unique_ptr<WebSignInView> view;
    std::unique_ptr<PageDriver> page;
    std::int64_t helper = 0;
    std::vector<std::string> titles;
    std::vector<platform::SignInView::Abort> aborts;
};

// The local service and the authorization address the app's sign-in asks for.
struct Provider {
    Provider()
    {
        local.start();
        for (const auto& [key, value] : local.appConfig()) config[key] = value;
    }

    std::string authorizationUrl(const std::string& state, const std::string& verifier) const
    {
        return config.at("AUTH_URL") + "?response_type=code&client_id=" + account::percentEncode(config.at("APP_ID")) +
               "&redirect_uri=" + account::percentEncode(core::APP_URL) +
               "&scope=" + account::percentEncode(config.at("LOGIN_SCOPE")) + "&state=" + state +
               "&code_challenge=" + account::pkceChallenge(verifier) + "&code_challenge_method=S256";
    }

    service::Service local;
    std::map<std::string, std::string> config;
};

}  // namespace vantor::ui::webview::test
