import QtQuick
import QtQuick.Dialogs

// "Save Picture As…": where the shared picture goes, as a PNG.
FileDialog {
    id: dialog
    property QtObject sheet
    signal closed()
    title: "Save Picture As"
    fileMode: FileDialog.SaveFile
    nameFilters: ["PNG pictures (*.png)"]
    selectedFile: sheet ? sheet.suggestedFile() : ""
    onAccepted: { sheet.savePictureAs(selectedFile); dialog.closed() }
    onRejected: dialog.closed()
}
