<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ChartCaption</name>
    <message>
        <source>unknown</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>no instrument open</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>S/N %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 dB</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>on</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>off</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Frequency: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Averaging: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Relative: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset table: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ConnectDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Com</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Baud rate</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>115200</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>57600</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>38400</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>19200</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>14400</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>9600</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>4800</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>2400</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1200</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Connection</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument's serial port; a device path may be typed. "Demo instrument" runs a simulated meter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The serial port's speed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>List the serial ports present again</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open the chosen port at the chosen speed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Close this box without opening a port</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DemoInstrument</name>
    <message>
        <source>The simulated instrument program %1 is missing.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The simulated instrument could not be started: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The simulated instrument reported no device path.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DropProgress</name>
    <message>
        <source>Loading</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Loading the dropped series...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Loading "%1"...</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>GraphicsBase</name>
    <message>
        <source>Last %1 minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Power[dBm]</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Existing frequency!
 Please modify the name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot read %1:
%2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>It is not a file.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 is larger than %2 MB and was not loaded.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot read %1:
it holds no x,y pair.</source>
        <translation />
    </message>
    <message>
        <source>Remove "%1"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Remove the Unnamed Series</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Remove &amp;All Dropped Series</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Last minute</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot read %1:
line %2 %3:
%4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>holds one number where x and y were expected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>holds a third column where only x and y were expected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>is a second header: only the line before the first x,y pair may name the columns</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>reads as x,y, but the header above names one column: a single column written with decimal commas cannot be drawn; for x and y, name both in the header or separate them by a semicolon</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>holds more than two numbers between commas: with decimal commas, separate x and y by a semicolon</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>is a name and x,y values, but its last x has no y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>holds a field that is not a number</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Back to Live Trend</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Back to Live Trend</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Show Dropped Series</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Show Dropped Series</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Show the live readings again, with their own axes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Show the dropped series on their own axes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: %2, %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 min</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1  %2 %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Auto &amp;Scale</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Fixed Range...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Clock Time on the Time Axis</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>HelpMenu</name>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;About OMX731 Power Meter...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>About OMX731 Power Meter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OMX731 Power Meter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Version %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Qt %1 (built with Qt %2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No instrument open.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Instrument: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Proprietary software: copyright the OMX731 panel developers, all rights reserved.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Qt is used under the GNU LGPL version 3; the application font, DejaVu Sans, under the Bitstream Vera font licence.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LoadingDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1,waiting...%2 s</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>OMX731 Power Meter</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Frequency(1KHz~40GHz)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Set</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset(-100~100)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>dB</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Average count</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Measurement of relative state</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ON / Update</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OFF</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Power unit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>dBm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Watt</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>System</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Set Zero</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Calibration</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Chart</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Replot</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Data Record</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Power</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Language</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>IP Config</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No reading</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Over range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Under range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument does not answer.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument did not accept the frequency.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument did not accept the offset.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument did not accept the averaging count.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument did not accept the relative measurement setting.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument did not accept the power unit.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Last %1 minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&lt;font color = red&gt;Close&lt;/font&gt;</source>
        <translation>&lt;font color = red&gt;Closed&lt;/font&gt;</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&lt;font color = blue&gt;Open&lt;/font&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Note</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OMX731 Power Meter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Recording failed: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save Dir</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No directory selected.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Set zero</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 time out!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Set zero success!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Set zero failed!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Calibration success!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Calibration failed!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument answered "%1".</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Recording failed: %1, %2 (%3)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1 row waiting</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 rows waiting</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Choose the Record Folder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open the chosen port (Ctrl+O)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Close the port (Ctrl+W)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Zero the sensor (Ctrl+0)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Calibrate the sensor (Ctrl+K)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Last minute</source>
        <translation />
    </message>
    <message>
        <source>Local</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Remote: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Remote clients: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot serve remote control on %1: %2</source>
        <translation />
    </message>
    <message>
        <source>The device on this port did not answer as the power meter does.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1 KHz to 40 GHz</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>-100 dB to 100 dB</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1 to 1024</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 is outside the range, %2: nothing was sent.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Type a value from %1: nothing was sent.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument holds %1, outside the panel's range of %2.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>It holds %1.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument holds %1, not the %2 asked.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The instrument's serial port; a device path may be typed. "Demo instrument" runs a simulated meter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The frequency of the measured signal, 1 kHz to 40 GHz (Enter sets it)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The unit of the frequency field</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Send the frequency to the instrument</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The offset added to every reading, -100 to 100 dB (Enter sets it)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Send the offset to the instrument</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>How many readings the instrument averages, 1 to 1024 (Enter sets it)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Send the average count to the instrument</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Readings relative to the present power; click again for a new reference</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Readings as absolute power</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Readings in dBm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Readings in watts</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The time the trend chart spans, in minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Give the trend chart this time span</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Clear the trend and start it again from now</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Choose the record folder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Minutes between two record rows</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Write a record row now and start the interval anew from it</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The reading the instrument's relative mode was switched on against, and when it was taken</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ref %1 dBm at %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Remove the RF signal from the sensor before zeroing.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Connect the sensor to the reference output before calibrating.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Do not ask again</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 (remote %2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot serve remote control: "%1" in the allowed clients is no address or address range.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MarkerText</name>
    <message>
        <source>Peak (x, level)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>-3 width</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Side lobes below peak (L / R)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>First nulls at (L / R)</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Message</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>to</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MetricsOptionsBox</name>
    <message>
        <source>Metrics</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Serve metrics on</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>A port (on 127.0.0.1), or an IPv4 address and a port such as 0.0.0.0:9731. Prometheus reads GET /metrics there.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Give a port, or an IPv4 address and a port.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>OffsetRange</name>
    <message>
        <source>The offset table asks %1 dB at %2, outside %3 to %4 dB: not sent</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 dB at %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Outside the instrument's offset range of %1 to %2 dB, never sent: %3.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>OperatorTools</name>
    <message>
        <source>&amp;Tools</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save Chart &amp;Picture...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Export Trend Data...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Link lost: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Link regained: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Not zeroed since open</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Zeroed %1 min ago</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save Chart Picture</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>PNG picture (*.png);;SVG drawing (*.svg)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot save %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Export Trend Data</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CSV file (*.csv)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Set by the offset table %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset table not loaded: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 is outside the offset table (%2 to %3): its end value is used</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset table: %1</source>
        <translation />
    </message>
    <message>
        <source>Cannot serve metrics on %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Remove Dropped Series</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Path &amp;Loss Sweep...</source>
        <translation type="unfinished" />
    </message>
<message>
        <source>Remove Dropped Series</source>
    </message>
    </context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Power limits</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Upper limit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> dBm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Lower limit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The lower limit must be below the upper limit.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Reopen the port when it comes back after an unplug</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset table</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Load...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Load Offset Table</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset tables (*.s2p *.ts *.csv *.tsv *.txt);;All files (*)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 is no offset table: line %2: %3.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 is no offset table: %2.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No table: the offset is the one set in the panel.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 to %2, loss %3 to %4 dB, points: %5</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset = insertion loss = -S21 in dB: a loss is a positive offset.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset = the loss as the file gives it: a positive loss is a positive offset.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The file gives S21 (its header names S21 or a gain): offset = -S21 in dB, so a loss is a positive offset.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Every loss in this table is negative: the path has gain, and the offsets lower each reading by %1 to %2 dB. If the file holds S21, a header that names S21 takes it as such.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Read from the column "%1"; the other columns are not used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Writes &lt;day&gt;-numeric.csv beside each day file: UTC time with seconds, the power in dBm and W as plain numbers, and every setting</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Also write a numeric record (UTC, dBm and W) beside the day file</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Zero and calibration</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ask before a zero</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ask before a calibration</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>PortCatalogue</name>
    <message>
        <source>Demo instrument</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Manufacturer: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Serial number: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>RemoteOptionsBox</name>
    <message>
        <source>Remote control</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Remote control on</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>A port (on 127.0.0.1), or an IPv4 address and a port such as 0.0.0.0:5025. Lab scripts speak SCPI there on a raw socket, as to an LXI instrument.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Give a port, or an IPv4 address and a port.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Serve the same over VXI-11 too (TCPIP::host::INSTR), entered with the portmapper (rpcbind) when one runs.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Allowed clients</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>any</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Addresses or address ranges such as 192.168.10.0/24, separated by commas or spaces; only clients from there are served. Empty: any client that reaches the address. List 127.0.0.1 to keep local clients.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Give addresses or ranges such as 192.168.10.0/24 or ::1, separated by commas or spaces.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SerialLogic</name>
    <message>
        <source>Please open the serial port first.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to send cmd.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The serial port %1 stopped working and has been closed. Check the connection and open the port again.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No such device: check the cable and the port's name.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Permission denied: join the dialout group (sudo usermod -aG dialout $USER), then log in again.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The port is busy: another program is using it.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The port reported: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SeriesLegend</name>
    <message>
        <source>Dropped series</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>StatisticsRow</name>
    <message>
        <source>Count %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Min %1 dBm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Max %1 dBm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Mean %1 dBm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Std dev %1 dB</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Peak/avg %1 dB</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Outside limits %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Limits off in relative mode</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Reset Statistics</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Start the statistics and the count outside the limits over; the trend stays</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SweepDialog</name>
    <message>
        <source>Path Loss Sweep</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Plan</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Generator:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>HOST:PORT</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The generator's SCPI socket; port 5025 unless given</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;From:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;To:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Points:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Linear</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Logarithmic</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Level:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> dBm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Settl&amp;ed:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> readings</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>within </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> dB</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Dwell:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>At most this long at one frequency; a point not settled by then is kept and marked</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Through:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Sweeps with the generator straight to the sensor and keeps the result as the through</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Measure T&amp;hrough</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;None</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Start</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Abort</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Continues the stopped sweep after its last finished point, with the same plan</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Sa&amp;ve...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Writes the loss as an offset table and makes it the panel's active table</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Use as &amp;Offset Table</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The frequencies are written like 1 GHz, 500 MHz or 2400000000 (Hz).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The sweep ends below where it starts.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The through covers %1 to %2, not %3: measure it anew or choose none.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open the meter first: the sweep reads it.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The generator is given as HOST or HOST:PORT.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Connecting to the generator at %1:%2...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The generator did not answer: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The meter was closed.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Measuring the through...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Measuring the path...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Stopped.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>stopped</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>stopped by the operator</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The through is measured and kept.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The through could not be kept: %1</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <source>The sweep is done: %n point(s).</source>
        <translation>
            <numerusform>The sweep is done: %n point.</numerusform>
            <numerusform>The sweep is done: %n points.</numerusform>
        </translation>
    </message>
    <message>
        <source>The sweep stopped after %1 of %2 points: %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Through: loss against the generator's level</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Loss of the path</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Frequency (GHz)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Loss (dB)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>None: the loss against the generator's level</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <source>Measured, %n point(s) from %1 to %2</source>
        <translation>
            <numerusform>Measured, %n point from %1 to %2</numerusform>
            <numerusform>Measured, %n points from %1 to %2</numerusform>
        </translation>
    </message>
    <message>
        <source>%v of %m points</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 min %2 s left</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 s left</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save the Sweep</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Offset table (*.csv);;Touchstone two-port (*.s2p)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The sweep could not be saved: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Saved to %1.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The offset table could not be written: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The offset table %1 cannot be read: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 is the active offset table.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>YRangeDialog</name>
    <message>
        <source>Fixed Range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>From:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>To:</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>OffsetTable</name>
    <message>
        <source>the value is out of range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the frequency is negative</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the frequency is not above the one before it</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the file holds no frequency and loss</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the line holds no frequency and loss</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the unit is none of Hz, kHz, MHz, GHz</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>no frequency unit, neither in a header such as "Frequency (MHz)" nor in a third column</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the reference resistance is missing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the file holds no S parameters</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the option line cannot be read</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the file is not a two-port file</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the line cannot be read</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>expected nine numbers: a frequency and four S parameters</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the S21 magnitude is negative</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>S21 is zero: the loss has no value</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the file is too large for an offset table</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>expected a frequency and a loss separated by a comma, a semicolon or a tab; with a decimal comma, separate them by a semicolon</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>expected a frequency and a loss, found one value</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>expected a frequency, a loss and perhaps a unit, found %1 columns</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the file holds no S21, only the upper triangle of its matrix</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>expected seven numbers: a frequency and three S parameters</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>it is a one-port Touchstone file (.s1p): it holds only a reflection, no loss through a path; an offset table needs a two-port file (.s2p)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>it is a %1-port Touchstone file; an offset table needs a two-port file (.s2p)</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>
