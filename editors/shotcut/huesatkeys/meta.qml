// The frei0r plug-in huesatkeys in Shotcut's filter list. Its parameters
// 0 and 1 hold 0..1 for -180..180 degrees and -100..100 percent; the user
// interface shows those units and sets Shotcut's key frames on them.
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    name: qsTr("Hue and Saturation Shift")
    keywords: qsTr('color colour turn rotate key-framed', 'search keywords for the Hue and Saturation Shift video filter') + ' hue saturation huesatkeys'
    mlt_service: 'frei0r.huesatkeys'
    qml: 'ui.qml'

    keyframes {
        allowAnimateIn: true
        allowAnimateOut: true
        simpleProperties: ['0', '1']
        parameters: [
            Parameter {
                name: qsTr('Hue shift')
                property: '0'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Saturation shift')
                property: '1'
                isCurve: true
                minimum: 0
                maximum: 1
            }
        ]
    }
}
