// The frei0r plug-in huesatkeys in Shotcut's filter list. Shotcut's key
// frames are set on the plug-in's parameters 4 and 5, which hold the shifts
// in degrees and percent themselves (0 none), so that the key frames'
// curves read in those units as the panel does.
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    name: qsTr("Hue and Saturation Shift")
    keywords: qsTr('color colour turn rotate key-framed', 'search keywords for the Hue and Saturation Shift video filter') + ' hue saturation huesatkeys'
    mlt_service: 'frei0r.huesatkeys'
    qml: 'ui.qml'
    icon: 'icon.webp'

    keyframes {
        allowAnimateIn: true
        allowAnimateOut: true
        simpleProperties: ['4', '5']
        parameters: [
            Parameter {
                name: qsTr('Hue shift')
                property: '4'
                isCurve: true
                minimum: -180
                maximum: 180
                units: '°'
            },
            Parameter {
                name: qsTr('Saturation shift')
                property: '5'
                isCurve: true
                minimum: -100
                maximum: 100
                units: '%'
            }
        ]
    }
}
