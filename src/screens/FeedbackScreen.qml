import QtQuick
import QtQuick.Controls
import Halcyra

// Feedback: the form arrives with its own work; until then, the titled screen.
ScreenScaffold {
    objectName: "FeedbackScreen"
    title: "Feedback"
}
