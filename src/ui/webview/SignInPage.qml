// The provider's sign-in and consent pages, the whole of the sign-in helper's
// window over the app's stage, with a thin bar on top that names the page and
// closes the sign-in. The page can open no window, download nothing, ask for no
// device and pick no file; it goes only where the policy lets it. (Escape and a
// device's Back key: the window's own key filter, SignInWindow.)
import QtQuick
import QtWebEngine

FocusScope {
    id: page

    property QtObject profile    // the sign-in's own off-the-record profile
    property QtObject policy     // allows(url): where the page may go
    property url address
    readonly property alias web: web
    readonly property real barHeight: Math.max(28, Math.min(48, Math.round(height * 0.06)))

    signal pageTitle(string title)
    signal closed(int why)   // 0: the page failed to load; 1: the user left the sign-in
    signal refused(string what)   // the page asked for what it does not get: "window", "download"

    focus: true

    Rectangle {
        id: bar
        objectName: "signInBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: page.barHeight
        color: "#F1F3F4"

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: "#DADCE0"
        }

        Text {
            anchors { left: parent.left; right: close.left; verticalCenter: parent.verticalCenter; leftMargin: 12 }
            text: web.title
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText   // a screen reader reads which page shows
            Accessible.name: text
            color: "#202124"
            font.pixelSize: Math.round(bar.height * 0.42)
        }

        Rectangle {
            id: close
            objectName: "signInClose"
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: height
            color: closeArea.pressed ? "#DADCE0" : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: page.closed(1)

            Text {
                anchors.centerIn: parent
                text: "\u2715"
                color: "#202124"
                font.pixelSize: Math.round(bar.height * 0.5)
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                onClicked: page.closed(1)
            }
        }
    }

    WebEngineView {
        id: web
        objectName: "signInWeb"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        focus: true
        profile: page.profile
        url: page.address

        settings.javascriptCanOpenWindows: false
        settings.javascriptCanAccessClipboard: false
        settings.javascriptCanPaste: false
        settings.localContentCanAccessFileUrls: false
        settings.localContentCanAccessRemoteUrls: false
        settings.allowRunningInsecureContent: false
        settings.pluginsEnabled: false
        settings.pdfViewerEnabled: false
        settings.fullScreenSupportEnabled: false
        settings.screenCaptureEnabled: false
        settings.navigateOnDropEnabled: false
        settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes
        settings.hyperlinkAuditingEnabled: false
        settings.dnsPrefetchEnabled: false
        settings.webRTCPublicInterfacesOnly: true

        onTitleChanged: page.pageTitle(title)
        onLoadingChanged: (info) => {
            if (info.status === WebEngineView.LoadFailedStatus)
                page.closed(0)
        }
        onNavigationRequested: (request) => {
            if (page.policy && page.policy.allows(request.url))
                return
            request.reject()
            // The provider sent the page where the sign-in does not go: it cannot go on.
            if (request.isMainFrame)
                page.closed(0)
        }
        // The engine refuses a web page's reach for a local file (a navigation, an image, a frame)
        // before asking onNavigationRequested or the request filter, and says so only on the
        // console: the page went where the sign-in does not go.
        onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => {
            if (level === WebEngineView.ErrorMessageLevel
                    && message.startsWith("Not allowed to load local resource: file:"))
                page.closed(0)
        }
        onNewWindowRequested: (request) => page.refused("window")   // no pop-ups: the request is dropped
        onFeaturePermissionRequested: (origin, feature) => web.grantFeaturePermission(origin, feature, false)
        onFileDialogRequested: (request) => { request.accepted = true; request.dialogReject() }
        onContextMenuRequested: (request) => { request.accepted = true }
        onFileSystemAccessRequested: (request) => request.reject()
        onRegisterProtocolHandlerRequested: (request) => request.reject()
        onQuotaRequested: (request) => request.reject()
        onSelectClientCertificate: (selection) => selection.selectNone()
    }

    Connections {
        target: page.profile
        function onDownloadRequested(download) {
            download.cancel()
            page.refused("download")
        }
    }
}
