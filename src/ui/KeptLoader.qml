import QtQuick

// Makes its item the first time it is `wanted` and keeps it from then on: what is never shown (a
// panel's entries, a sheet's contents) costs no items, and a second showing makes none again.
Loader {
    required property bool wanted
    active: wanted || item !== null
}
