// The filter's panel: both shifts in their own units, each with its key
// frame button, in the way of Shotcut's own colour filters. The plug-in
// takes 0..1: hue (degrees + 180) / 360, saturation (percent + 100) / 200.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Shotcut.KeyframableFilter {
    function hueParam(degrees) {
        return (degrees + 180) / 360;
    }

    function saturationParam(percent) {
        return (percent + 100) / 200;
    }

    // The shift the plug-in applies for a parameter between key frames:
    // rounded to nearest, halves away from zero (JavaScript's Math.round
    // takes halves up, and the spinner would cut the fraction off).
    function appliedShift(param, scale, offset) {
        var shift = param * scale - offset;
        return shift < 0 ? -Math.round(-shift) : Math.round(shift);
    }

    function setControls() {
        var position = getPosition();
        blockUpdate = true;
        hueSlider.value = appliedShift(filter.getDouble('0', position), 360, 180);
        hueKeyframesButton.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount('0') > 0;
        saturationSlider.value = appliedShift(filter.getDouble('1', position), 200, 100);
        saturationKeyframesButton.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount('1') > 0;
        blockUpdate = false;
        enableControls(isSimpleKeyframesActive());
    }

    function enableControls(enabled) {
        hueSlider.enabled = enabled;
        saturationSlider.enabled = enabled;
    }

    function updateSimpleKeyframes() {
        setControls();
        updateFilter('0', hueParam(hueSlider.value), hueKeyframesButton, null);
        updateFilter('1', saturationParam(saturationSlider.value), saturationKeyframesButton, null);
    }

    keyframableParameters: ['0', '1']
    startValues: [0.5, 0.5]
    middleValues: [0.5, 0.5]
    endValues: [0.5, 0.5]
    width: 350
    height: 100
    Component.onCompleted: {
        if (filter.isNew) {
            filter.set('0', 0.5);
            filter.set('1', 0.5);
            // The plug-in's own key list stays empty: Shotcut's key frames
            // drive the two shifts.
            filter.set('2', '');
            filter.savePreset(keyframableParameters);
        }
        setControls();
    }

    GridLayout {
        columns: 4
        anchors.fill: parent
        anchors.margins: 8

        Label {
            text: qsTr('Preset')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.Preset {
            id: presetItem

            Layout.columnSpan: 3
            parameters: keyframableParameters
            onBeforePresetLoaded: resetSimpleKeyframes()
            onPresetSelected: {
                setControls();
                initializeSimpleKeyframes();
            }
        }

        Label {
            text: qsTr('Hue shift')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.SliderSpinner {
            id: hueSlider

            minimumValue: -180
            maximumValue: 180
            suffix: qsTr(' °', 'degrees')
            onValueChanged: updateFilter('0', hueParam(value), hueKeyframesButton, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: hueSlider.value = 0
        }

        Shotcut.KeyframesButton {
            id: hueKeyframesButton

            onToggled: {
                enableControls(true);
                toggleKeyframes(checked, '0', hueParam(hueSlider.value));
            }
        }

        Label {
            text: qsTr('Saturation shift')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.SliderSpinner {
            id: saturationSlider

            minimumValue: -100
            maximumValue: 100
            suffix: ' %'
            onValueChanged: updateFilter('1', saturationParam(value), saturationKeyframesButton, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: saturationSlider.value = 0
        }

        Shotcut.KeyframesButton {
            id: saturationKeyframesButton

            onToggled: {
                enableControls(true);
                toggleKeyframes(checked, '1', saturationParam(saturationSlider.value));
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Connections {
        function onChanged() {
            setControls();
        }

        function onInChanged() {
            updateSimpleKeyframes();
        }

        function onOutChanged() {
            updateSimpleKeyframes();
        }

        function onAnimateInChanged() {
            updateSimpleKeyframes();
        }

        function onAnimateOutChanged() {
            updateSimpleKeyframes();
        }

        function onPropertyChanged(name) {
            setControls();
        }

        target: filter
    }

    Connections {
        function onPositionChanged() {
            setControls();
        }

        target: producer
    }
}
