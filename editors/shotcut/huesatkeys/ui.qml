// The filter's panel: both shifts in their own units, each with its key
// frame button, in the way of Shotcut's own colour filters. The key frames
// are set on the plug-in's parameters 4 and 5, which hold degrees and
// percent; the 0..1 parameters 0 and 1 stay at 0.5 (no change).
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Shotcut.KeyframableFilter {
    // The shift the plug-in applies for a value of parameter 4 or 5, also
    // between key frames: within its range, the fraction cut off toward
    // zero (the spinner would show it so too).
    function wholeShift(value, limit) {
        return Math.trunc(Math.max(-limit, Math.min(limit, value)));
    }

    // An animation of a 0..1 parameter as one of degrees or percent: each
    // value becomes the whole shift the plug-in applies for it (v * scale -
    // offset rounded, halves up, a billionth below a half still that half),
    // the times and interpolations kept.
    function shiftsOfOldValues(text, scale, offset) {
        return text.split(';').map(function (item) {
            var at = item.lastIndexOf('=');
            var value = parseFloat(item.substring(at + 1));
            if (isNaN(value))
                return item;
            var shift = Math.floor(value * scale - offset + 0.5 + 1e-9);
            return item.substring(0, at + 1) + shift;
        }).join(';');
    }

    // Projects made with the earlier panel key-framed parameters 0 and 1.
    // Their keys move to 4 and 5 and the two go back to 0.5, so that the
    // panel and the curves show what the frames get; the keys apply as
    // before, between them the shift shown.
    function takeOverOldShifts() {
        var pairs = [['0', '4', 360, 180], ['1', '5', 200, 100]];
        for (var i = 0; i < pairs.length; i++) {
            var old = filter.get(pairs[i][0]);
            if (!old || (old.indexOf('=') < 0 && parseFloat(old) === 0.5))
                continue;
            filter.set(pairs[i][1], shiftsOfOldValues(old, pairs[i][2], pairs[i][3]));
            filter.set(pairs[i][0], 0.5);
        }
    }

    function setControls() {
        var position = getPosition();
        blockUpdate = true;
        hueSlider.value = wholeShift(filter.getDouble('4', position), 180);
        hueKeyframesButton.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount('4') > 0;
        saturationSlider.value = wholeShift(filter.getDouble('5', position), 100);
        saturationKeyframesButton.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount('5') > 0;
        blockUpdate = false;
        enableControls(isSimpleKeyframesActive());
    }

    function enableControls(enabled) {
        hueSlider.enabled = enabled;
        saturationSlider.enabled = enabled;
    }

    function updateSimpleKeyframes() {
        setControls();
        updateFilter('4', hueSlider.value, hueKeyframesButton, null);
        updateFilter('5', saturationSlider.value, saturationKeyframesButton, null);
    }

    keyframableParameters: ['4', '5']
    startValues: [0, 0]
    middleValues: [0, 0]
    endValues: [0, 0]
    width: 350
    height: 100
    Component.onCompleted: {
        if (filter.isNew) {
            filter.set('4', 0);
            filter.set('5', 0);
            // The plug-in's own key list stays empty: Shotcut's key frames
            // drive the two shifts.
            filter.set('2', '');
            filter.savePreset(keyframableParameters);
        } else {
            takeOverOldShifts();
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
            onValueChanged: updateFilter('4', value, hueKeyframesButton, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: hueSlider.value = 0
        }

        Shotcut.KeyframesButton {
            id: hueKeyframesButton

            onToggled: {
                enableControls(true);
                toggleKeyframes(checked, '4', hueSlider.value);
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
            onValueChanged: updateFilter('5', value, saturationKeyframesButton, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: saturationSlider.value = 0
        }

        Shotcut.KeyframesButton {
            id: saturationKeyframesButton

            onToggled: {
                enableControls(true);
                toggleKeyframes(checked, '5', saturationSlider.value);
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
