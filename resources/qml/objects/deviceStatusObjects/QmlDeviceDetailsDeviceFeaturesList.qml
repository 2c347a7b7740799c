import QtQuick

// The rows of one device ("childModel"), one line each.
Column {
    id: list
    property var featureModel
    width: parent ? parent.width : 300

    Repeater {
        model: list.featureModel
        delegate: QmlDeviceDetailsFeatureRow {
            width: list.width
            displayType: model.displayType
            displayName: model.displayName
            displayValue: model.displayValue
            indicatorColor: model.indicatorColor
            errorDisplayValue: model.errorDisplayValue
        }
    }
}
