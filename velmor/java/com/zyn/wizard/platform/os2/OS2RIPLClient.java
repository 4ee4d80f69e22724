package com.zyn.wizard.platform.os2;

/** One remote-boot client machine. */
public class OS2RIPLClient {
    public String ClientName;
    public String BootDrive;

    /** For tests of the native side: the constructor throws IllegalStateException. */
    public static volatile boolean throwing = false;

    public OS2RIPLClient() {
        if (throwing) {
            throw new IllegalStateException("OS2RIPLClient.<init>");
        }
    }
}
