package com.norvo.ca.it;

import com.norvo.ca.InstallSession;
import com.norvo.ca.JavaCustomAction;

public class ThrowingAction implements JavaCustomAction {
    @Override
    public void execute(InstallSession session) throws Exception {
        throw new Exception("deliberate failure of a Java action");
    }
}
