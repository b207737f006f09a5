<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ChartCaption</name>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>no instrument open</source>
        <translation>未打开仪器</translation>
    </message>
    <message>
        <source>S/N %1</source>
        <translation>序列号 %1</translation>
    </message>
    <message>
        <source>%1 dB</source>
        <translation>%1 dB</translation>
    </message>
    <message>
        <source>on</source>
        <translation>开</translation>
    </message>
    <message>
        <source>off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Frequency: %1</source>
        <translation>频率：%1</translation>
    </message>
    <message>
        <source>Offset: %1</source>
        <translation>偏移：%1</translation>
    </message>
    <message>
        <source>Averaging: %1</source>
        <translation>平均：%1</translation>
    </message>
    <message>
        <source>Relative: %1</source>
        <translation>相对：%1</translation>
    </message>
    <message>
        <source>Offset table: %1</source>
        <translation>偏移表：%1</translation>
    </message>
</context>
<context>
    <name>ConnectDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Com</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>14400</source>
        <translation>14400</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <source>2400</source>
        <translation>2400</translation>
    </message>
    <message>
        <source>1200</source>
        <translation>1200</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>The instrument's serial port; a device path may be typed. "Demo instrument" runs a simulated meter</source>
        <translation>仪器的串口；也可输入设备路径。“演示仪器”运行一台模拟功率计</translation>
    </message>
    <message>
        <source>The serial port's speed</source>
        <translation>串口速率</translation>
    </message>
    <message>
        <source>List the serial ports present again</source>
        <translation>重新列出现有串口</translation>
    </message>
    <message>
        <source>Open the chosen port at the chosen speed</source>
        <translation>以所选速率打开所选串口</translation>
    </message>
    <message>
        <source>Close this box without opening a port</source>
        <translation>关闭此对话框，不打开串口</translation>
    </message>
</context>
<context>
    <name>DemoInstrument</name>
    <message>
        <source>The simulated instrument program %1 is missing.</source>
        <translation>找不到模拟仪器程序 %1。</translation>
    </message>
    <message>
        <source>The simulated instrument could not be started: %1</source>
        <translation>无法启动模拟仪器：%1</translation>
    </message>
    <message>
        <source>The simulated instrument reported no device path.</source>
        <translation>模拟仪器未报告设备路径。</translation>
    </message>
</context>
<context>
    <name>DropProgress</name>
    <message>
        <source>Loading</source>
        <translation>正在加载</translation>
    </message>
    <message>
        <source>Loading the dropped series...</source>
        <translation>正在加载拖入的曲线...</translation>
    </message>
    <message>
        <source>Loading "%1"...</source>
        <translation>正在加载“%1”...</translation>
    </message>
</context>
<context>
    <name>GraphicsBase</name>
    <message>
        <source>Last %1 minutes</source>
        <translation>最近%1分钟</translation>
    </message>
    <message>
        <source>Power[dBm]</source>
        <translation>功率[dBm]</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Existing frequency!
 Please modify the name</source>
        <translation>频率已存在！
 请修改名称</translation>
    </message>
    <message>
        <source>Cannot read %1:
%2</source>
        <translation>无法读取 %1：
%2</translation>
    </message>
    <message>
        <source>It is not a file.</source>
        <translation>这不是文件。</translation>
    </message>
    <message>
        <source>%1 is larger than %2 MB and was not loaded.</source>
        <translation>%1 大于 %2 MB，未载入。</translation>
    </message>
    <message>
        <source>Cannot read %1:
it holds no x,y pair.</source>
        <translation>无法读取 %1：
文件中没有 x,y 数对。</translation>
    </message>
    <message>
        <source>Remove "%1"</source>
        <translation>移除“%1”</translation>
    </message>
    <message>
        <source>Remove the Unnamed Series</source>
        <translation>移除未命名曲线</translation>
    </message>
    <message>
        <source>Remove &amp;All Dropped Series</source>
        <translation>移除全部拖入的曲线(&amp;A)</translation>
    </message>
    <message>
        <source>Last minute</source>
        <translation>最近1分钟</translation>
    </message>
    <message>
        <source>Cannot read %1:
line %2 %3:
%4</source>
        <translation>无法读取 %1：
第 %2 行%3：
%4</translation>
    </message>
    <message>
        <source>holds one number where x and y were expected</source>
        <translation>只有一个数，应为 x 和 y</translation>
    </message>
    <message>
        <source>holds a third column where only x and y were expected</source>
        <translation>多出第三列，应只有 x 和 y</translation>
    </message>
    <message>
        <source>is a second header: only the line before the first x,y pair may name the columns</source>
        <translation>是第二个表头：只有第一个 x,y 数对之前的一行可以命名各列</translation>
    </message>
    <message>
        <source>reads as x,y, but the header above names one column: a single column written with decimal commas cannot be drawn; for x and y, name both in the header or separate them by a semicolon</source>
        <translation>看似 x,y，但上方的表头只命名了一列：用小数逗号写的单列数据无法绘制；若为 x 和 y，请在表头中命名两列，或用分号分隔</translation>
    </message>
    <message>
        <source>holds more than two numbers between commas: with decimal commas, separate x and y by a semicolon</source>
        <translation>逗号之间多于两个数：使用小数逗号时，请用分号分隔 x 和 y</translation>
    </message>
    <message>
        <source>is a name and x,y values, but its last x has no y</source>
        <translation>是名称加 x,y 值，但最后一个 x 没有 y</translation>
    </message>
    <message>
        <source>holds a field that is not a number</source>
        <translation>含有不是数字的字段</translation>
    </message>
    <message>
        <source>Back to Live Trend</source>
        <translation>返回实时趋势</translation>
    </message>
    <message>
        <source>&amp;Back to Live Trend</source>
        <translation>返回实时趋势(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Show Dropped Series</source>
        <translation>显示拖入的曲线(&amp;S)</translation>
    </message>
    <message>
        <source>Show Dropped Series</source>
        <translation>显示拖入的曲线</translation>
    </message>
    <message>
        <source>Show the live readings again, with their own axes</source>
        <translation>重新显示实时读数及其坐标轴</translation>
    </message>
    <message>
        <source>Show the dropped series on their own axes</source>
        <translation>在各自的坐标轴上显示拖入的曲线</translation>
    </message>
    <message>
        <source>%1: %2, %3</source>
        <translation>%1：%2，%3</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 分钟</translation>
    </message>
    <message>
        <source>%1  %2 %3</source>
        <translation>%1  %2 %3</translation>
    </message>
    <message>
        <source>Auto &amp;Scale</source>
        <translation>自动缩放(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Fixed Range...</source>
        <translation>固定范围(&amp;F)...</translation>
    </message>
    <message>
        <source>&amp;Clock Time on the Time Axis</source>
        <translation>时间轴显示时钟时间(&amp;C)</translation>
    </message>
</context>
<context>
    <name>HelpMenu</name>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About OMX731 Power Meter...</source>
        <translation>关于 OMX731 Power Meter(&amp;A)...</translation>
    </message>
    <message>
        <source>About OMX731 Power Meter</source>
        <translation>关于 OMX731 Power Meter</translation>
    </message>
    <message>
        <source>OMX731 Power Meter</source>
        <translation>OMX731 Power Meter</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>版本 %1</translation>
    </message>
    <message>
        <source>Qt %1 (built with Qt %2)</source>
        <translation>Qt %1（编译时为 Qt %2）</translation>
    </message>
    <message>
        <source>No instrument open.</source>
        <translation>未打开仪器。</translation>
    </message>
    <message>
        <source>Instrument: %1</source>
        <translation>仪器：%1</translation>
    </message>
    <message>
        <source>Proprietary software: copyright the OMX731 panel developers, all rights reserved.</source>
        <translation>专有软件：版权归 OMX731 面板开发者所有，保留所有权利。</translation>
    </message>
    <message>
        <source>Qt is used under the GNU LGPL version 3; the application font, DejaVu Sans, under the Bitstream Vera font licence.</source>
        <translation>Qt 依据 GNU LGPL 第 3 版使用；应用程序字体 DejaVu Sans 依据 Bitstream Vera 字体许可使用。</translation>
    </message>
</context>
<context>
    <name>LoadingDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>%1,waiting...%2 s</source>
        <translation>%1,等待中...%2 秒</translation>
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
        <translation>连接</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Frequency(1KHz~40GHz)</source>
        <translation>频率(1KHz~40GHz)</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Offset(-100~100)</source>
        <translation>偏移(-100~100)</translation>
    </message>
    <message>
        <source>dB</source>
        <translation>dB</translation>
    </message>
    <message>
        <source>Average count</source>
        <translation>平均次数</translation>
    </message>
    <message>
        <source>Measurement of relative state</source>
        <translation>相对测量</translation>
    </message>
    <message>
        <source>ON / Update</source>
        <translation>开 / 更新</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Power unit</source>
        <translation>功率单位</translation>
    </message>
    <message>
        <source>dBm</source>
        <translation>dBm</translation>
    </message>
    <message>
        <source>Watt</source>
        <translation>瓦特</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Set Zero</source>
        <translation>调零</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>校准</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>图表</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>Replot</source>
        <translation>重绘</translation>
    </message>
    <message>
        <source>Data Record</source>
        <translation>数据记录</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>功率</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>语言(&amp;L)</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>IP Config</source>
        <translation>IP 配置</translation>
    </message>
    <message>
        <source>No reading</source>
        <translation>无读数</translation>
    </message>
    <message>
        <source>Over range</source>
        <translation>超出量程</translation>
    </message>
    <message>
        <source>Under range</source>
        <translation>低于量程</translation>
    </message>
    <message>
        <source>The instrument does not answer.</source>
        <translation>仪器无应答。</translation>
    </message>
    <message>
        <source>The instrument did not accept the frequency.</source>
        <translation>仪器未接受该频率设置。</translation>
    </message>
    <message>
        <source>The instrument did not accept the offset.</source>
        <translation>仪器未接受该偏移设置。</translation>
    </message>
    <message>
        <source>The instrument did not accept the averaging count.</source>
        <translation>仪器未接受该平均次数设置。</translation>
    </message>
    <message>
        <source>The instrument did not accept the relative measurement setting.</source>
        <translation>仪器未接受相对测量设置。</translation>
    </message>
    <message>
        <source>The instrument did not accept the power unit.</source>
        <translation>仪器未接受该功率单位设置。</translation>
    </message>
    <message>
        <source>Last %1 minutes</source>
        <translation>最近%1分钟</translation>
    </message>
    <message>
        <source>&lt;font color = red&gt;Close&lt;/font&gt;</source>
        <translation>&lt;font color = red&gt;已关闭&lt;/font&gt;</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>&lt;font color = blue&gt;Open&lt;/font&gt;</source>
        <translation>&lt;font color = blue&gt;打开&lt;/font&gt;</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>OMX731 Power Meter</source>
        <translation>OMX731 Power Meter</translation>
    </message>
    <message>
        <source>Recording failed: %1</source>
        <translation>记录失败：%1</translation>
    </message>
    <message>
        <source>Save Dir</source>
        <translation>保存目录</translation>
    </message>
    <message>
        <source>No directory selected.</source>
        <translation>未选择目录。</translation>
    </message>
    <message>
        <source>Set zero</source>
        <translation>调零</translation>
    </message>
    <message>
        <source>%1 time out!</source>
        <translation>%1超时！</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Set zero success!</source>
        <translation>调零成功！</translation>
    </message>
    <message>
        <source>Set zero failed!</source>
        <translation>调零失败！</translation>
    </message>
    <message>
        <source>Calibration success!</source>
        <translation>校准成功！</translation>
    </message>
    <message>
        <source>Calibration failed!</source>
        <translation>校准失败！</translation>
    </message>
    <message>
        <source>The instrument answered "%1".</source>
        <translation>仪器回复“%1”。</translation>
    </message>
    <message>
        <source>Recording failed: %1, %2 (%3)</source>
        <translation>记录失败：%1，%2（%3）</translation>
    </message>
    <message>
        <source>1 row waiting</source>
        <translation>1 行待写入</translation>
    </message>
    <message>
        <source>%1 rows waiting</source>
        <translation>%1 行待写入</translation>
    </message>
    <message>
        <source>Choose the Record Folder</source>
        <translation>选择记录文件夹</translation>
    </message>
    <message>
        <source>Open the chosen port (Ctrl+O)</source>
        <translation>打开所选串口 (Ctrl+O)</translation>
    </message>
    <message>
        <source>Close the port (Ctrl+W)</source>
        <translation>关闭串口 (Ctrl+W)</translation>
    </message>
    <message>
        <source>Zero the sensor (Ctrl+0)</source>
        <translation>传感器调零 (Ctrl+0)</translation>
    </message>
    <message>
        <source>Calibrate the sensor (Ctrl+K)</source>
        <translation>校准传感器 (Ctrl+K)</translation>
    </message>
    <message>
        <source>Last minute</source>
        <translation>最近1分钟</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>本地</translation>
    </message>
    <message>
        <source>Remote: %1</source>
        <translation>远程：%1</translation>
    </message>
    <message>
        <source>Remote clients: %1</source>
        <translation>远程客户端：%1</translation>
    </message>
    <message>
        <source>Cannot serve remote control on %1: %2</source>
        <translation>无法在 %1 上提供远程控制：%2</translation>
    </message>
    <message>
        <source>The device on this port did not answer as the power meter does.</source>
        <translation>此端口上的设备没有像功率计那样回复。</translation>
    </message>
    <message>
        <source>1 KHz to 40 GHz</source>
        <translation>1 KHz 至 40 GHz</translation>
    </message>
    <message>
        <source>-100 dB to 100 dB</source>
        <translation>-100 dB 至 100 dB</translation>
    </message>
    <message>
        <source>1 to 1024</source>
        <translation>1 至 1024</translation>
    </message>
    <message>
        <source>%1 is outside the range, %2: nothing was sent.</source>
        <translation>%1 超出范围（%2），未发送。</translation>
    </message>
    <message>
        <source>Type a value from %1: nothing was sent.</source>
        <translation>请输入 %1 之间的值，未发送。</translation>
    </message>
    <message>
        <source>The instrument holds %1, outside the panel's range of %2.</source>
        <translation>仪器当前为 %1，超出面板范围（%2）。</translation>
    </message>
    <message>
        <source>It holds %1.</source>
        <translation>仪器当前为 %1。</translation>
    </message>
    <message>
        <source>The instrument holds %1, not the %2 asked.</source>
        <translation>仪器当前为 %1，而非所设的 %2。</translation>
    </message>
    <message>
        <source>The instrument's serial port; a device path may be typed. "Demo instrument" runs a simulated meter</source>
        <translation>仪器的串口；也可输入设备路径。“演示仪器”运行一台模拟功率计</translation>
    </message>
    <message>
        <source>The frequency of the measured signal, 1 kHz to 40 GHz (Enter sets it)</source>
        <translation>被测信号的频率，1 kHz 至 40 GHz（回车即设置）</translation>
    </message>
    <message>
        <source>The unit of the frequency field</source>
        <translation>频率栏的单位</translation>
    </message>
    <message>
        <source>Send the frequency to the instrument</source>
        <translation>将频率发送给仪器</translation>
    </message>
    <message>
        <source>The offset added to every reading, -100 to 100 dB (Enter sets it)</source>
        <translation>加到每个读数上的偏移，-100 至 100 dB（回车即设置）</translation>
    </message>
    <message>
        <source>Send the offset to the instrument</source>
        <translation>将偏移发送给仪器</translation>
    </message>
    <message>
        <source>How many readings the instrument averages, 1 to 1024 (Enter sets it)</source>
        <translation>仪器平均的读数个数，1 至 1024（回车即设置）</translation>
    </message>
    <message>
        <source>Send the average count to the instrument</source>
        <translation>将平均次数发送给仪器</translation>
    </message>
    <message>
        <source>Readings relative to the present power; click again for a new reference</source>
        <translation>相对于当前功率的读数；再次点击取新的参考</translation>
    </message>
    <message>
        <source>Readings as absolute power</source>
        <translation>读数为绝对功率</translation>
    </message>
    <message>
        <source>Readings in dBm</source>
        <translation>读数以 dBm 表示</translation>
    </message>
    <message>
        <source>Readings in watts</source>
        <translation>读数以瓦表示</translation>
    </message>
    <message>
        <source>The time the trend chart spans, in minutes</source>
        <translation>趋势图的时间跨度，单位为分钟</translation>
    </message>
    <message>
        <source>Give the trend chart this time span</source>
        <translation>将此时间跨度用于趋势图</translation>
    </message>
    <message>
        <source>Clear the trend and start it again from now</source>
        <translation>清除趋势图并从现在重新开始</translation>
    </message>
    <message>
        <source>Choose the record folder</source>
        <translation>选择记录文件夹</translation>
    </message>
    <message>
        <source>Minutes between two record rows</source>
        <translation>两条记录之间的分钟数</translation>
    </message>
    <message>
        <source>Write a record row now and start the interval anew from it</source>
        <translation>立即写入一条记录，并从此重新开始计时</translation>
    </message>
    <message>
        <source>The reading the instrument's relative mode was switched on against, and when it was taken</source>
        <translation>仪器开启相对模式时所依据的读数及其时间</translation>
    </message>
    <message>
        <source>Ref %1 dBm at %2</source>
        <translation>参考 %1 dBm（%2）</translation>
    </message>
    <message>
        <source>Remove the RF signal from the sensor before zeroing.</source>
        <translation>调零前请断开传感器上的射频信号。</translation>
    </message>
    <message>
        <source>Connect the sensor to the reference output before calibrating.</source>
        <translation>校准前请将传感器连接到参考输出。</translation>
    </message>
    <message>
        <source>Do not ask again</source>
        <translation>不再询问</translation>
    </message>
    <message>
        <source>%1 (remote %2)</source>
        <translation>%1（远程 %2）</translation>
    </message>
    <message>
        <source>Cannot serve remote control: "%1" in the allowed clients is no address or address range.</source>
        <translation>无法提供远程控制：允许的客户端中的“%1”不是地址或地址范围。</translation>
    </message>
</context>
<context>
    <name>MarkerText</name>
    <message>
        <source>Peak (x, level)</source>
        <translation>峰值（x，电平）</translation>
    </message>
    <message>
        <source>-3 width</source>
        <translation>-3 宽度</translation>
    </message>
    <message>
        <source>Side lobes below peak (L / R)</source>
        <translation>旁瓣低于峰值（左 / 右）</translation>
    </message>
    <message>
        <source>First nulls at (L / R)</source>
        <translation>第一零点位于（左 / 右）</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>to</source>
        <translation>改为</translation>
    </message>
</context>
<context>
    <name>MetricsOptionsBox</name>
    <message>
        <source>Metrics</source>
        <translation>指标</translation>
    </message>
    <message>
        <source>Serve metrics on</source>
        <translation>指标服务地址</translation>
    </message>
    <message>
        <source>A port (on 127.0.0.1), or an IPv4 address and a port such as 0.0.0.0:9731. Prometheus reads GET /metrics there.</source>
        <translation>一个端口（在 127.0.0.1 上），或一个 IPv4 地址和端口，例如 0.0.0.0:9731。Prometheus 在该处读取 GET /metrics。</translation>
    </message>
    <message>
        <source>Give a port, or an IPv4 address and a port.</source>
        <translation>请输入一个端口，或一个 IPv4 地址和端口。</translation>
    </message>
</context>
<context>
    <name>OffsetRange</name>
    <message>
        <source>The offset table asks %1 dB at %2, outside %3 to %4 dB: not sent</source>
        <translation>偏移表在 %2 处要求 %1 dB，超出 %3 至 %4 dB：未发送</translation>
    </message>
    <message>
        <source>%1 dB at %2</source>
        <translation>%2 处 %1 dB</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 及另外 %2 个</translation>
    </message>
    <message>
        <source>Outside the instrument's offset range of %1 to %2 dB, never sent: %3.</source>
        <translation>超出仪器偏移范围 %1 至 %2 dB，不会发送：%3。</translation>
    </message>
</context>
<context>
    <name>OperatorTools</name>
    <message>
        <source>&amp;Tools</source>
        <translation>工具(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>选项(&amp;O)...</translation>
    </message>
    <message>
        <source>Save Chart &amp;Picture...</source>
        <translation>保存图表图片(&amp;P)...</translation>
    </message>
    <message>
        <source>&amp;Export Trend Data...</source>
        <translation>导出趋势数据(&amp;E)...</translation>
    </message>
    <message>
        <source>Link lost: %1</source>
        <translation>连接断开：%1</translation>
    </message>
    <message>
        <source>Link regained: %1</source>
        <translation>连接已恢复：%1</translation>
    </message>
    <message>
        <source>Not zeroed since open</source>
        <translation>打开后尚未调零</translation>
    </message>
    <message>
        <source>Zeroed %1 min ago</source>
        <translation>%1 分钟前已调零</translation>
    </message>
    <message>
        <source>Save Chart Picture</source>
        <translation>保存图表图片</translation>
    </message>
    <message>
        <source>PNG picture (*.png);;SVG drawing (*.svg)</source>
        <translation>PNG 图片 (*.png);;SVG 矢量图 (*.svg)</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Cannot save %1</source>
        <translation>无法保存 %1</translation>
    </message>
    <message>
        <source>Export Trend Data</source>
        <translation>导出趋势数据</translation>
    </message>
    <message>
        <source>CSV file (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
    <message>
        <source>&amp;Remove Dropped Series</source>
        <translation>移除拖入的曲线(&amp;R)</translation>
    </message>
    <message>
        <source>Set by the offset table %1</source>
        <translation>由偏移表 %1 设定</translation>
    </message>
    <message>
        <source>Offset table not loaded: %1</source>
        <translation>偏移表未加载：%1</translation>
    </message>
    <message>
        <source>%1 is outside the offset table (%2 to %3): its end value is used</source>
        <translation>%1 超出偏移表范围（%2 至 %3）：使用其端点值</translation>
    </message>
    <message>
        <source>Offset table: %1</source>
        <translation>偏移表：%1</translation>
    </message>
    <message>
        <source>Cannot serve metrics on %1: %2</source>
        <translation>无法在 %1 上提供指标：%2</translation>
    </message>
    <message>
        <source>Path &amp;Loss Sweep...</source>
        <translation>路径损耗扫描(&amp;L)...</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>Power limits</source>
        <translation>功率限值</translation>
    </message>
    <message>
        <source>Upper limit</source>
        <translation>上限</translation>
    </message>
    <message>
        <source> dBm</source>
        <translation> dBm</translation>
    </message>
    <message>
        <source>Lower limit</source>
        <translation>下限</translation>
    </message>
    <message>
        <source>The lower limit must be below the upper limit.</source>
        <translation>下限必须低于上限。</translation>
    </message>
    <message>
        <source>Reopen the port when it comes back after an unplug</source>
        <translation>拔出后串口恢复时自动重新打开</translation>
    </message>
    <message>
        <source>Offset table</source>
        <translation>偏移表</translation>
    </message>
    <message>
        <source>Load...</source>
        <translation>加载...</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Load Offset Table</source>
        <translation>加载偏移表</translation>
    </message>
    <message>
        <source>Offset tables (*.s2p *.ts *.csv *.tsv *.txt);;All files (*)</source>
        <translation>偏移表 (*.s2p *.ts *.csv *.tsv *.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>%1 is no offset table: line %2: %3.</source>
        <translation>%1 不是偏移表：第 %2 行：%3。</translation>
    </message>
    <message>
        <source>%1 is no offset table: %2.</source>
        <translation>%1 不是偏移表：%2。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>No table: the offset is the one set in the panel.</source>
        <translation>无偏移表：偏移量为面板中设定的值。</translation>
    </message>
    <message>
        <source>%1 to %2, loss %3 to %4 dB, points: %5</source>
        <translation>%1 至 %2，损耗 %3 至 %4 dB，点数：%5</translation>
    </message>
    <message>
        <source>Offset = insertion loss = -S21 in dB: a loss is a positive offset.</source>
        <translation>偏移量 = 插入损耗 = -S21（dB）：损耗为正偏移。</translation>
    </message>
    <message>
        <source>Offset = the loss as the file gives it: a positive loss is a positive offset.</source>
        <translation>偏移量 = 文件中给出的损耗：正损耗为正偏移。</translation>
    </message>
    <message>
        <source>The file gives S21 (its header names S21 or a gain): offset = -S21 in dB, so a loss is a positive offset.</source>
        <translation>文件给出的是 S21（表头注明 S21 或增益）：偏移 = -S21（dB），损耗为正偏移。</translation>
    </message>
    <message>
        <source>Every loss in this table is negative: the path has gain, and the offsets lower each reading by %1 to %2 dB. If the file holds S21, a header that names S21 takes it as such.</source>
        <translation>此表中的损耗全为负值：该路径有增益，偏移会使每个读数降低 %1 至 %2 dB。若文件中是 S21，请在表头中注明 S21。</translation>
    </message>
    <message>
        <source>Read from the column "%1"; the other columns are not used.</source>
        <translation>读自“%1”列；其他列未使用。</translation>
    </message>
    <message>
        <source>Writes &lt;day&gt;-numeric.csv beside each day file: UTC time with seconds, the power in dBm and W as plain numbers, and every setting</source>
        <translation>在每个日文件旁写入 &lt;日期&gt;-numeric.csv：带秒的 UTC 时间、以纯数字表示的 dBm 和 W 功率以及所有设置</translation>
    </message>
    <message>
        <source>Also write a numeric record (UTC, dBm and W) beside the day file</source>
        <translation>在日文件旁另写一份数值记录（UTC、dBm 和 W）</translation>
    </message>
    <message>
        <source>Zero and calibration</source>
        <translation>调零与校准</translation>
    </message>
    <message>
        <source>Ask before a zero</source>
        <translation>调零前询问</translation>
    </message>
    <message>
        <source>Ask before a calibration</source>
        <translation>校准前询问</translation>
    </message>
</context>
<context>
    <name>PortCatalogue</name>
    <message>
        <source>Demo instrument</source>
        <translation>演示仪器</translation>
    </message>
    <message>
        <source>Manufacturer: %1</source>
        <translation>制造商：%1</translation>
    </message>
    <message>
        <source>Serial number: %1</source>
        <translation>序列号：%1</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
</context>
<context>
    <name>RemoteOptionsBox</name>
    <message>
        <source>Remote control</source>
        <translation>远程控制</translation>
    </message>
    <message>
        <source>Remote control on</source>
        <translation>远程控制地址</translation>
    </message>
    <message>
        <source>A port (on 127.0.0.1), or an IPv4 address and a port such as 0.0.0.0:5025. Lab scripts speak SCPI there on a raw socket, as to an LXI instrument.</source>
        <translation>一个端口（在 127.0.0.1 上），或一个 IPv4 地址和端口，例如 0.0.0.0:5025。实验室脚本在该处通过原始套接字以 SCPI 通信，如同对 LXI 仪器。</translation>
    </message>
    <message>
        <source>Give a port, or an IPv4 address and a port.</source>
        <translation>请输入一个端口，或一个 IPv4 地址和端口。</translation>
    </message>
    <message>
        <source>Serve the same over VXI-11 too (TCPIP::host::INSTR), entered with the portmapper (rpcbind) when one runs.</source>
        <translation>同时通过 VXI-11 提供（TCPIP::host::INSTR），有端口映射器（rpcbind）运行时向其注册。</translation>
    </message>
    <message>
        <source>Allowed clients</source>
        <translation>允许的客户端</translation>
    </message>
    <message>
        <source>any</source>
        <translation>任意</translation>
    </message>
    <message>
        <source>Addresses or address ranges such as 192.168.10.0/24, separated by commas or spaces; only clients from there are served. Empty: any client that reaches the address. List 127.0.0.1 to keep local clients.</source>
        <translation>地址或地址范围，例如 192.168.10.0/24，以逗号或空格分隔；只为来自这些地址的客户端提供服务。留空：任何能连到该地址的客户端。要保留本机客户端，请列出 127.0.0.1。</translation>
    </message>
    <message>
        <source>Give addresses or ranges such as 192.168.10.0/24 or ::1, separated by commas or spaces.</source>
        <translation>请输入地址或地址范围，例如 192.168.10.0/24 或 ::1，以逗号或空格分隔。</translation>
    </message>
</context>
<context>
    <name>SerialLogic</name>
    <message>
        <source>Please open the serial port first.</source>
        <translation>请先打开串口。</translation>
    </message>
    <message>
        <source>Failed to send cmd.</source>
        <translation>发送命令失败。</translation>
    </message>
    <message>
        <source>The serial port %1 stopped working and has been closed. Check the connection and open the port again.</source>
        <translation>串口 %1 已停止工作并已关闭。请检查连接后重新打开串口。</translation>
    </message>
    <message>
        <source>No such device: check the cable and the port's name.</source>
        <translation>没有此设备：请检查连接线和端口名称。</translation>
    </message>
    <message>
        <source>Permission denied: join the dialout group (sudo usermod -aG dialout $USER), then log in again.</source>
        <translation>权限不足：请加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录。</translation>
    </message>
    <message>
        <source>The port is busy: another program is using it.</source>
        <translation>端口忙：另一个程序正在使用它。</translation>
    </message>
    <message>
        <source>The port reported: %1</source>
        <translation>端口报告：%1</translation>
    </message>
</context>
<context>
    <name>SeriesLegend</name>
    <message>
        <source>Dropped series</source>
        <translation>拖入的曲线</translation>
    </message>
</context>
<context>
    <name>StatisticsRow</name>
    <message>
        <source>Count %1</source>
        <translation>点数 %1</translation>
    </message>
    <message>
        <source>Min %1 dBm</source>
        <translation>最小 %1 dBm</translation>
    </message>
    <message>
        <source>Max %1 dBm</source>
        <translation>最大 %1 dBm</translation>
    </message>
    <message>
        <source>Mean %1 dBm</source>
        <translation>平均 %1 dBm</translation>
    </message>
    <message>
        <source>Std dev %1 dB</source>
        <translation>标准差 %1 dB</translation>
    </message>
    <message>
        <source>Peak/avg %1 dB</source>
        <translation>峰均比 %1 dB</translation>
    </message>
    <message>
        <source>Outside limits %1</source>
        <translation>超限 %1</translation>
    </message>
    <message>
        <source>Limits off in relative mode</source>
        <translation>相对模式下不判限值</translation>
    </message>
    <message>
        <source>Reset Statistics</source>
        <translation>重置统计</translation>
    </message>
    <message>
        <source>Start the statistics and the count outside the limits over; the trend stays</source>
        <translation>重新开始统计和超限计数；趋势图保留</translation>
    </message>
</context>
<context>
    <name>SweepDialog</name>
    <message>
        <source>Path Loss Sweep</source>
        <translation>路径损耗扫描</translation>
    </message>
    <message>
        <source>Plan</source>
        <translation>计划</translation>
    </message>
    <message>
        <source>&amp;Generator:</source>
        <translation>信号源(&amp;G)：</translation>
    </message>
    <message>
        <source>HOST:PORT</source>
        <translation>主机:端口</translation>
    </message>
    <message>
        <source>The generator's SCPI socket; port 5025 unless given</source>
        <translation>信号源的 SCPI 套接字；未给出时为端口 5025</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>从(&amp;F)：</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>到(&amp;T)：</translation>
    </message>
    <message>
        <source>&amp;Points:</source>
        <translation>点数(&amp;P)：</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>线性</translation>
    </message>
    <message>
        <source>Logarithmic</source>
        <translation>对数</translation>
    </message>
    <message>
        <source>&amp;Level:</source>
        <translation>电平(&amp;L)：</translation>
    </message>
    <message>
        <source> dBm</source>
        <translation> dBm</translation>
    </message>
    <message>
        <source>Settl&amp;ed:</source>
        <translation>稳定(&amp;E)：</translation>
    </message>
    <message>
        <source> readings</source>
        <translation> 个读数</translation>
    </message>
    <message>
        <source>within </source>
        <translation>范围 </translation>
    </message>
    <message>
        <source> dB</source>
        <translation> dB</translation>
    </message>
    <message>
        <source>&amp;Dwell:</source>
        <translation>驻留(&amp;D)：</translation>
    </message>
    <message>
        <source>At most this long at one frequency; a point not settled by then is kept and marked</source>
        <translation>在一个频率上最多停留这么久；届时未稳定的点会保留并标记</translation>
    </message>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>Through:</source>
        <translation>直通：</translation>
    </message>
    <message>
        <source>Sweeps with the generator straight to the sensor and keeps the result as the through</source>
        <translation>信号源直接连接传感器进行扫描，并将结果保留为直通</translation>
    </message>
    <message>
        <source>Measure T&amp;hrough</source>
        <translation>测量直通(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>无(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>开始(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Abort</source>
        <translation>中止(&amp;A)</translation>
    </message>
    <message>
        <source>Continues the stopped sweep after its last finished point, with the same plan</source>
        <translation>按相同计划，从最后完成的点之后继续已停止的扫描</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>继续(&amp;R)</translation>
    </message>
    <message>
        <source>Sa&amp;ve...</source>
        <translation>保存(&amp;V)...</translation>
    </message>
    <message>
        <source>Writes the loss as an offset table and makes it the panel's active table</source>
        <translation>将损耗写为偏移表，并设为面板当前使用的偏移表</translation>
    </message>
    <message>
        <source>Use as &amp;Offset Table</source>
        <translation>用作偏移表(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>关闭(&amp;C)</translation>
    </message>
    <message>
        <source>The frequencies are written like 1 GHz, 500 MHz or 2400000000 (Hz).</source>
        <translation>频率的写法如 1 GHz、500 MHz 或 2400000000（Hz）。</translation>
    </message>
    <message>
        <source>The sweep ends below where it starts.</source>
        <translation>扫描的终点低于起点。</translation>
    </message>
    <message>
        <source>The through covers %1 to %2, not %3: measure it anew or choose none.</source>
        <translation>直通覆盖 %1 至 %2，不含 %3：请重新测量或选择无。</translation>
    </message>
    <message>
        <source>Open the meter first: the sweep reads it.</source>
        <translation>请先打开功率计：扫描需要读取它。</translation>
    </message>
    <message>
        <source>The generator is given as HOST or HOST:PORT.</source>
        <translation>信号源应写作 主机 或 主机:端口。</translation>
    </message>
    <message>
        <source>Connecting to the generator at %1:%2...</source>
        <translation>正在连接信号源 %1:%2...</translation>
    </message>
    <message>
        <source>The generator did not answer: %1</source>
        <translation>信号源无应答：%1</translation>
    </message>
    <message>
        <source>The meter was closed.</source>
        <translation>功率计已关闭。</translation>
    </message>
    <message>
        <source>Measuring the through...</source>
        <translation>正在测量直通...</translation>
    </message>
    <message>
        <source>Measuring the path...</source>
        <translation>正在测量路径...</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>已停止。</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>stopped by the operator</source>
        <translation>被操作员停止</translation>
    </message>
    <message>
        <source>The through is measured and kept.</source>
        <translation>直通已测量并保留。</translation>
    </message>
    <message>
        <source>The through could not be kept: %1</source>
        <translation>无法保留直通：%1</translation>
    </message>
    <message numerus="yes">
        <source>The sweep is done: %n point(s).</source>
        <translation>
            <numerusform>扫描完成：%n 个点。</numerusform>
        </translation>
    </message>
    <message>
        <source>The sweep stopped after %1 of %2 points: %3</source>
        <translation>扫描在 %2 个点中的第 %1 个之后停止：%3</translation>
    </message>
    <message>
        <source>Through: loss against the generator's level</source>
        <translation>直通：相对信号源电平的损耗</translation>
    </message>
    <message>
        <source>Loss of the path</source>
        <translation>路径损耗</translation>
    </message>
    <message>
        <source>Frequency (GHz)</source>
        <translation>频率 (GHz)</translation>
    </message>
    <message>
        <source>Loss (dB)</source>
        <translation>损耗 (dB)</translation>
    </message>
    <message>
        <source>None: the loss against the generator's level</source>
        <translation>无：相对信号源电平的损耗</translation>
    </message>
    <message numerus="yes">
        <source>Measured, %n point(s) from %1 to %2</source>
        <translation>
            <numerusform>已测量，%n 个点，从 %1 至 %2</numerusform>
        </translation>
    </message>
    <message>
        <source>%v of %m points</source>
        <translation>%v / %m 个点</translation>
    </message>
    <message>
        <source>%1 min %2 s left</source>
        <translation>剩余 %1 分 %2 秒</translation>
    </message>
    <message>
        <source>%1 s left</source>
        <translation>剩余 %1 秒</translation>
    </message>
    <message>
        <source>Save the Sweep</source>
        <translation>保存扫描</translation>
    </message>
    <message>
        <source>Offset table (*.csv);;Touchstone two-port (*.s2p)</source>
        <translation>偏移表 (*.csv);;Touchstone 二端口 (*.s2p)</translation>
    </message>
    <message>
        <source>The sweep could not be saved: %1</source>
        <translation>无法保存扫描：%1</translation>
    </message>
    <message>
        <source>Saved to %1.</source>
        <translation>已保存到 %1。</translation>
    </message>
    <message>
        <source>The offset table could not be written: %1</source>
        <translation>无法写入偏移表：%1</translation>
    </message>
    <message>
        <source>The offset table %1 cannot be read: %2</source>
        <translation>无法读取偏移表 %1：%2</translation>
    </message>
    <message>
        <source>%1 is the active offset table.</source>
        <translation>%1 是当前使用的偏移表。</translation>
    </message>
</context>
<context>
    <name>YRangeDialog</name>
    <message>
        <source>Fixed Range</source>
        <translation>固定范围</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>从：</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>到：</translation>
    </message>
</context>
<context>
    <name>OffsetTable</name>
    <message>
        <source>the value is out of range</source>
        <translation>数值超出范围</translation>
    </message>
    <message>
        <source>the frequency is negative</source>
        <translation>频率为负</translation>
    </message>
    <message>
        <source>the frequency is not above the one before it</source>
        <translation>频率不高于上一行</translation>
    </message>
    <message>
        <source>the file holds no frequency and loss</source>
        <translation>文件中没有频率和损耗</translation>
    </message>
    <message>
        <source>the line holds no frequency and loss</source>
        <translation>该行没有频率和损耗</translation>
    </message>
    <message>
        <source>the unit is none of Hz, kHz, MHz, GHz</source>
        <translation>单位不是 Hz、kHz、MHz、GHz 之一</translation>
    </message>
    <message>
        <source>no frequency unit, neither in a header such as "Frequency (MHz)" nor in a third column</source>
        <translation>没有频率单位：表头（如“Frequency (MHz)”）和第三列中都没有</translation>
    </message>
    <message>
        <source>the reference resistance is missing</source>
        <translation>缺少参考阻抗</translation>
    </message>
    <message>
        <source>the file holds no S parameters</source>
        <translation>文件中没有 S 参数</translation>
    </message>
    <message>
        <source>the option line cannot be read</source>
        <translation>无法读取选项行</translation>
    </message>
    <message>
        <source>the file is not a two-port file</source>
        <translation>文件不是二端口文件</translation>
    </message>
    <message>
        <source>the line cannot be read</source>
        <translation>无法读取该行</translation>
    </message>
    <message>
        <source>expected nine numbers: a frequency and four S parameters</source>
        <translation>应为九个数：频率和四个 S 参数</translation>
    </message>
    <message>
        <source>the S21 magnitude is negative</source>
        <translation>S21 幅度为负</translation>
    </message>
    <message>
        <source>S21 is zero: the loss has no value</source>
        <translation>S21 为零：损耗无值</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>无法读取文件</translation>
    </message>
    <message>
        <source>the file is too large for an offset table</source>
        <translation>文件太大，不是偏移表</translation>
    </message>
    <message>
        <source>expected a frequency and a loss separated by a comma, a semicolon or a tab; with a decimal comma, separate them by a semicolon</source>
        <translation>应为频率和损耗，以逗号、分号或制表符分隔；使用小数逗号时，请用分号分隔</translation>
    </message>
    <message>
        <source>expected a frequency and a loss, found one value</source>
        <translation>应为频率和损耗，只找到一个值</translation>
    </message>
    <message>
        <source>expected a frequency, a loss and perhaps a unit, found %1 columns</source>
        <translation>应为频率、损耗及可选的单位，却有 %1 列</translation>
    </message>
    <message>
        <source>the file holds no S21, only the upper triangle of its matrix</source>
        <translation>文件中没有 S21，只有矩阵的上三角</translation>
    </message>
    <message>
        <source>expected seven numbers: a frequency and three S parameters</source>
        <translation>应为七个数：一个频率和三个 S 参数</translation>
    </message>
    <message>
        <source>it is a one-port Touchstone file (.s1p): it holds only a reflection, no loss through a path; an offset table needs a two-port file (.s2p)</source>
        <translation>这是单端口 Touchstone 文件（.s1p）：只含反射，没有通过路径的损耗；偏移表需要二端口文件（.s2p）</translation>
    </message>
    <message>
        <source>it is a %1-port Touchstone file; an offset table needs a two-port file (.s2p)</source>
        <translation>这是 %1 端口 Touchstone 文件；偏移表需要二端口文件（.s2p）</translation>
    </message>
</context>
</TS>
