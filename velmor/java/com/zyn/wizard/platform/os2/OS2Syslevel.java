package com.zyn.wizard.platform.os2;

/** The fields of one SYSLEVEL file. */
public class OS2Syslevel {
    public short SysId;
    public byte SysEdition;
    public byte SysVersion;
    public byte SysModify;
    public short SysDate;
    public String CsdLevel;
    public String CsdPrev;
    public String SysName;
    public String CompId;
    public byte RefreshLevel;
    public String achType;

    /** For tests of the native side: the constructor throws IllegalStateException. */
    public static volatile boolean throwing = false;

    public OS2Syslevel() {
        if (throwing) {
            throw new IllegalStateException("OS2Syslevel.<init>");
        }
    }
}
