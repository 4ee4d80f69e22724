package com.zyn.wizard.platform.os2;

/** One remote-boot client machine. */
public class OS2RIPLClient {
    public String ClientName;
    public String BootDrive;

    public OS2RIPLClient() {
    }
}
