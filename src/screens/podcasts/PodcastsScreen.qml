import QtQuick
import QtQuick.Controls
import Halcyra

ScreenScaffold {
    objectName: "PodcastsScreen"
    title: "Podcasts"
}
